// A list page's load: run on mount, and `loaded` once the first run has ended (either way), so
// the list shows its loading line until then and its empty line or rows after. A start clears
// only the error line: a reload after a save keeps the save's message.
import { onMounted, ref, type Ref } from 'vue'
import type { PageAction, PageActions } from '../../frame/kit'

export interface ListLoad {
  loaded: Ref<boolean>
  /** The load itself: `load.busy`, or `load.run()` to reload without touching `loaded`. */
  load: PageAction<[]>
  reload(): Promise<void>
}

export function useListLoad(page: PageActions, fetch: () => Promise<void>, options: { failed: string; log: string }): ListLoad {
  const loaded = ref(false)
  const load = page.action(fetch, { ...options, clears: 'error' })
  async function reload(): Promise<void> {
    await load.run()
    loaded.value = true
  }
  onMounted(reload)
  return { loaded, load, reload }
}
