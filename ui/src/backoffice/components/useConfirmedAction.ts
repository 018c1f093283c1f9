// A row the page asks about before acting on it (a delete, a cancellation): `pending` holds it
// while the question is open, `confirm` runs the action on it and then closes the question,
// whatever the outcome. The work may close it sooner with `close`, before reloading its list.
import { ref, type Ref } from 'vue'
import type { ActionOptions, PageAction, PageActions } from '../../frame/kit'

export interface ConfirmedAction<T> {
  pending: Ref<T | null>
  action: PageAction<[]>
  confirm(): Promise<void>
}

export function useConfirmedAction<T>(
  page: PageActions,
  work: (row: T, close: () => void) => Promise<void>,
  options: ActionOptions<void>,
): ConfirmedAction<T> {
  const pending = ref(null) as Ref<T | null>
  const close = () => {
    pending.value = null
  }
  const action = page.action(async () => {
    const row = pending.value
    if (row === null) return
    await work(row, close)
  }, options)
  async function confirm(): Promise<void> {
    await action.run()
    close()
  }
  return { pending, action, confirm }
}
