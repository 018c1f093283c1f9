// Backup and restore for the rest of the page.
export * from './backupService'
export { backupFileName, formatBackupSize, formatBackupTimestamp } from './backupFormat'
