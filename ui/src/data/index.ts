// The data layer's shared services, for pages and other subsystems.
export { appEnvironment, getDatabase, DATABASE_FILE, DATABASE_URL } from './database'
export * from './values'
export { writeAllOrNothing, sqlStatement } from './allOrNothing'
export { initializeDatabase } from './initializeDatabase'
export { appSettingStatement, getAppSetting, getAppSettings, setAppSetting } from './appSettings'
export {
  documentSequenceDefaults,
  ensureDocumentSequence,
  nextDocumentNumber,
  formatDocumentNumber,
  type DocumentType,
  type DocumentSequenceRow,
} from './documentNumbers'
export { writeAuditLog, type AuditEntry } from './auditLog'
export {
  getBusinessSettings,
  createDefaultBusinessSettings,
  normalizeBusinessSettings,
  updateBusinessSettings,
  getVatSettings,
  getBusinessProfile,
  type BusinessSettings,
  type BusinessSettingsChanges,
  type VatSettings,
  type BusinessProfile,
} from './businessSettings'
export type { SqlDatabase } from './sqlClient'
export type { BatchResult, BatchStatement, ExecuteResult, SqlValue } from './sqlTypes'
export * from './webApi'
