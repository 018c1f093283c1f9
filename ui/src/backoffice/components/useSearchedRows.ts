// A list page's search box and the rows it keeps: `matches` sees each row with the search text as
// the lists compare it (searchTerm), and may read the page's other filters too.
import { computed, ref, type ComputedRef, type Ref } from 'vue'
import { searchTerm } from '../search'

export interface SearchedRows<T> {
  search: Ref<string>
  shown: ComputedRef<T[]>
}

export function useSearchedRows<T>(rows: () => readonly T[], matches: (row: T, term: string) => boolean): SearchedRows<T> {
  const search = ref('')
  const shown = computed(() => {
    const term = searchTerm(search.value)
    return rows().filter((row) => matches(row, term))
  })
  return { search, shown }
}
