// The searched sales list of the return and debit-note dialogs: loaded on opening and 350 ms
// after the last change of the search text; an answer that a newer search has overtaken is
// dropped, so the list always shows the last text typed.
import { ref, watch, type Ref } from 'vue'
import type { ShownMessage } from '../../frame/messages'
import { shownMessage } from '../../frame/messages'

const SEARCH_DELAY_MS = 350

export interface SaleSearch<T> {
  search: Ref<string>
  rows: Ref<T[]>
  loading: Ref<boolean>
  error: Ref<ShownMessage | null>
  /** Loads now (on opening), cancelling a pending delayed load. */
  load(): Promise<void>
  /** Forgets the text, the rows, the error and any pending load. */
  reset(): void
}

export function useSaleSearch<T>(
  find: (text: string) => Promise<T[]>,
  failedKey: string,
  active: () => boolean,
): SaleSearch<T> {
  const search = ref('')
  const rows = ref<T[]>([]) as Ref<T[]>
  const loading = ref(false)
  const error = ref<ShownMessage | null>(null)
  let timer: ReturnType<typeof setTimeout> | null = null
  let latest = 0

  function cancelPending(): void {
    if (timer !== null) clearTimeout(timer)
    timer = null
  }

  async function load(): Promise<void> {
    cancelPending()
    const mine = ++latest
    loading.value = true
    error.value = null
    try {
      const found = await find(search.value)
      if (mine === latest) rows.value = found
    } catch (failure) {
      if (mine === latest) {
        rows.value = []
        error.value = shownMessage(failure, failedKey)
      }
      console.error('Dialog sales list failed:', failure)
    } finally {
      if (mine === latest) loading.value = false
    }
  }

  watch(search, () => {
    if (!active()) return
    cancelPending()
    timer = setTimeout(() => void load(), SEARCH_DELAY_MS)
  })

  function reset(): void {
    cancelPending()
    latest++
    search.value = ''
    rows.value = []
    loading.value = false
    error.value = null
  }

  return { search, rows, loading, error, load, reset }
}
