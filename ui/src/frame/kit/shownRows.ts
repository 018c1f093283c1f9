// A long list shown a window at a time: the first `step` rows, and `step` more each time the
// user asks. A table of 200,000 sales renders as fast as one of 100; searching (a new `rows`
// list) starts again from the first window.
//
//   const window = useShownRows(() => filtered.value)
//   <tr v-for="row in window.rows" …>   <button v-if="window.more" @click="window.showMore()">
import { computed, reactive, ref, watch } from 'vue'

export interface ShownRows<T> {
  readonly rows: T[]
  /** Rows beyond the window exist. */
  readonly more: boolean
  showMore(): void
}

export function useShownRows<T>(source: () => readonly T[], step = 100): ShownRows<T> {
  const limit = ref(step)
  const rows = computed(() => source().slice(0, limit.value))
  watch(source, (next, before) => {
    // More rows arriving for the same list keep the window; a new list starts it again.
    if (before === undefined || next.length < before.length || next[0] !== before[0]) limit.value = step
  })
  return reactive({
    rows,
    more: computed(() => source().length > limit.value),
    showMore: () => {
      limit.value += step
    },
  }) as ShownRows<T>
}
