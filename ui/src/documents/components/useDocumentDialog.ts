// The two steps both document dialogs share: the searched sales list, then the step of one sale
// picked from it. Opening resets everything and loads the list, closing resets it, the back
// button returns to the list, and while `busy` nothing leaves the step or closes the dialog.
import { computed, ref, watch, type Ref } from 'vue'
import { usePageActions, type PageAction, type PageActions } from '../../frame/kit'
import type { ShownMessage } from '../../frame/messages'
import type { DialogSale } from '../dialogSales'
import { useSaleSearch, type SaleSearch } from './useSaleSearch'

export interface DocumentDialogOptions<R extends DialogSale, S> {
  open: () => boolean
  findSales: (text: string) => Promise<R[]>
  listFailedKey: string
  /** The step's data of a picked sale; throws to show its refusal on the step. */
  loadStep: (row: R) => Promise<S>
  stepFailedKey: string
  /** Clears the dialog's own fields of the step. */
  clearFields: () => void
  busy: () => boolean
  close: () => void
}

export interface DocumentDialog<R extends DialogSale, S> {
  actions: PageActions
  stage: Ref<'list' | 'step'>
  list: SaleSearch<R>
  /** The picked sale, known from its row before its step loads. */
  sale: Ref<R | null>
  step: Ref<S | null>
  /** The error line of the current step. */
  error: Ref<ShownMessage | null>
  openStep: PageAction<[R]>
  back(): void
  requestClose(): void
}

export function useDocumentDialog<R extends DialogSale, S>(o: DocumentDialogOptions<R, S>): DocumentDialog<R, S> {
  const actions = usePageActions()
  const stage = ref<'list' | 'step'>('list')
  const list = useSaleSearch(o.findSales, o.listFailedKey, () => o.open() && stage.value === 'list')
  const sale = ref<R | null>(null) as Ref<R | null>
  const step = ref<S | null>(null) as Ref<S | null>
  const error = computed(() => actions.error ?? (stage.value === 'list' ? list.error.value : null))

  function clearStep(): void {
    stage.value = 'list'
    sale.value = null
    step.value = null
    o.clearFields()
    actions.clear()
  }

  watch(
    o.open,
    (open) => {
      clearStep()
      list.reset()
      if (open) void list.load()
    },
    { immediate: true },
  )

  const openStep = actions.action(
    async (row: R) => {
      clearStep()
      stage.value = 'step'
      sale.value = row
      step.value = await o.loadStep(row)
    },
    { failed: o.stepFailedKey, log: 'Document dialog step failed:' },
  )

  return {
    actions,
    stage,
    list,
    sale,
    step,
    error,
    openStep,
    back() {
      if (o.busy()) return
      clearStep()
      void list.load()
    },
    requestClose() {
      if (!o.busy()) o.close()
    },
  }
}

/** A quantity as the dialogs show it: up to 6 decimals, no trailing zeros. */
export function shownQuantity(value: number): string {
  return String(Number(value.toFixed(6)))
}
