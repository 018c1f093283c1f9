// Sales documents: ZATCA reporting of sales and credit notes, returns with their credit notes, debit notes.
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
export { default as SaleReturnModal } from './components/SaleReturnModal.vue'
export type { CommittedReturn } from './components/SaleReturnModal.vue'
export { default as DebitNoteModal } from './components/DebitNoteModal.vue'
