// The whole page, as the program ships it, with the return and debit-note dialogs opened over it
// from an end-to-end test (the sale screen's buttons that open them are not there yet). The
// dialogs come from the documents index as the sale screen takes them. Built by that test only.
import '../../../src/main'
import { createApp, h, ref } from 'vue'
import { appI18n } from '../../../src/frame/i18n/appI18n'
import { createLocalSale, type CreateSaleRequest } from '../../../src/pos'
import { DebitNoteModal, SaleReturnModal, type CommittedDebitNote, type CommittedReturn } from '../../../src/documents'

export type DialogKind = 'return' | 'debit'

export interface DialogHarness {
  createLocalSale(request: CreateSaleRequest): Promise<string>
  open(kind: DialogKind): void
  /** The open dialog, null once it closed itself. */
  shown(): DialogKind | null
  /** Every committed event, in order. */
  committed: Array<CommittedReturn | CommittedDebitNote>
}

declare global {
  interface Window {
    __dialogsE2e?: DialogHarness
  }
}

const shown = ref<DialogKind | null>(null)
const committed: DialogHarness['committed'] = []
const host = document.createElement('div')
document.body.append(host)

const events = {
  isAndroid: false,
  onClose: () => (shown.value = null),
  onCommitted: (value: CommittedReturn | CommittedDebitNote) => committed.push(value),
}
createApp({
  render: () => [
    h(SaleReturnModal, { open: shown.value === 'return', ...events }),
    h(DebitNoteModal, { open: shown.value === 'debit', ...events }),
  ],
})
  .use(appI18n)
  .mount(host)

window.__dialogsE2e = {
  createLocalSale,
  open: (kind) => (shown.value = kind),
  shown: () => shown.value,
  committed,
}
