// What other subsystems may use of the softphone: the lines store.
export { createPhoneLine, ensureSoftphoneTables, listPhoneLines, type NewPhoneLine, type PhoneLine } from './phoneLines'
