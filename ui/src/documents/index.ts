// ZATCA reporting: the client of the maker's service, the device's settings, and sale reporting.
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
