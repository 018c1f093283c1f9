// Sales documents: ZATCA reporting of sales and credit notes, returns with their credit notes, debit notes.
import { defineAsyncComponent } from 'vue'
export * from './zatcaTypes'
export {
  loadZatcaSettings,
  storeZatcaReply,
  ZATCA_SETTING_KEYS,
  ZATCA_IDENTITY_FIELDS,
  ZATCA_TIMEOUT_SETTING,
  ZATCA_DEFAULT_TIMEOUT_MS,
} from './zatcaSettings'
export * from './zatcaClient'
export { zatcaAddress } from './zatcaRequest'
export { buildSaleInvoice, lineVat } from './saleInvoice'
export * from './saleZatca'
export * from './saleReaders'
export * from './returnTypes'
export * from './saleItems'
export * from './returnAmounts'
export * from './saleReturns'
export * from './creditNotes'
export * from './creditNoteZatca'
export * from './debitNotes'
export type { CommittedDebitNote, CommittedReturn } from './dialogEvents'

// The dialogs the sale screen opens, loaded on first use so that the services above stay free
// of components. Props: `open`, `isAndroid`; events: `close`, `committed`.
export const SaleReturnModal = defineAsyncComponent(() => import('./components/SaleReturnModal.vue'))
export const DebitNoteModal = defineAsyncComponent(() => import('./components/DebitNoteModal.vue'))
