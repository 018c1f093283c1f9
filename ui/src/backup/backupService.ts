// The page side of backup and restore: everything that needs the database connection (integrity
// check, checkpoint, row counts, the history) before and after the native commands do the file
// work. Every function takes the connection from getDatabase().
import { invokeCommand } from '../bridge'
import { DATABASE_FILE, getDatabase, idOrNull, nowIso, writeAuditLog } from '../data'
import { backupFileName } from './backupFormat'
import { errorMessage } from '../frame/messages'

/** The tables the manifest counts, in manifest order; the only names countTableRows accepts. */
export const COUNTED_TABLES = [
  'products',
  'warehouses',
  'customers',
  'suppliers',
  'sales',
  'sale_items',
  'purchases',
  'purchase_items',
  'expenses',
  'sale_returns',
  'sale_return_items',
  'shifts',
  'cash_movements',
  'sale_payments',
  'audit_logs',
] as const

export type CountedTable = (typeof COUNTED_TABLES)[number]

// The manifest's key for each counted table (two are shortened).
const COUNT_KEYS: Record<CountedTable, string> = {
  products: 'products',
  warehouses: 'warehouses',
  customers: 'customers',
  suppliers: 'suppliers',
  sales: 'sales',
  sale_items: 'sale_items',
  purchases: 'purchases',
  purchase_items: 'purchase_items',
  expenses: 'expenses',
  sale_returns: 'returns',
  sale_return_items: 'return_items',
  shifts: 'shifts',
  cash_movements: 'cash_movements',
  sale_payments: 'sale_payments',
  audit_logs: 'audit_logs',
}

export interface BackupManifest {
  app: 'ZELVORA POS'
  edition: 'offline'
  version: 1
  created_at: string
  database: string
  counts: Record<string, number>
}

export interface BackupInfo {
  file_name: string
  file_path: string
  created_at: string
  size_bytes: number
}

export interface RestoreResult {
  restored: boolean
  restored_from: string
  safety_backup_path: string
}

export type BackupType = 'manual' | 'automatic'

export interface BackupHistoryRow {
  id: number
  file_name: string
  file_path: string | null
  backup_type: string
  created_by: number | null
  created_at: string
}

export interface BackupHistoryEntry {
  file_name: unknown
  file_path?: unknown
  backup_type?: unknown
  created_by?: unknown
}

export interface IntegrityResult {
  valid: boolean
  result: string
}

export interface PreparedBackup {
  file_name: string
  database_name: string
  manifest: BackupManifest
}

function isCountedTable(table: string): table is CountedTable {
  return (COUNTED_TABLES as readonly string[]).includes(table)
}

function textOf(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}

/** Rows of one counted table. Throws "اسم جدول غير مسموح" for any other name. */
export async function countTableRows(table: string): Promise<number> {
  if (!isCountedTable(table)) throw new Error('اسم جدول غير مسموح')
  const db = await getDatabase()
  // The name comes from the fixed list above, never from outside.
  const rows = await db.select<{ count: unknown }>(`SELECT COUNT(*) AS count FROM ${table}`)
  return Number(rows[0]?.count ?? 0) || 0
}

/** The manifest of a backup made now, with the 15 row counts taken together. */
export async function buildBackupManifest(): Promise<BackupManifest> {
  const totals = await Promise.all(COUNTED_TABLES.map((table) => countTableRows(table)))
  const counts: Record<string, number> = {}
  COUNTED_TABLES.forEach((table, i) => {
    counts[COUNT_KEYS[table]] = totals[i]
  })
  return {
    app: 'ZELVORA POS',
    edition: 'offline',
    version: 1,
    created_at: nowIso(),
    database: DATABASE_FILE,
    counts,
  }
}

/**
 * Records one backup in the history and the audit log; answers the new id, or null.
 * Throws "اسم ملف النسخة الاحتياطية مطلوب" without a name and "نوع النسخة الاحتياطية غير صحيح"
 * for a type other than manual or automatic.
 */
export async function recordBackupHistory(entry: BackupHistoryEntry): Promise<number | null> {
  const fileName = textOf(entry.file_name).trim()
  if (fileName === '') throw new Error('اسم ملف النسخة الاحتياطية مطلوب')
  const backupType = textOf(entry.backup_type) || 'manual'
  if (backupType !== 'manual' && backupType !== 'automatic') throw new Error('نوع النسخة الاحتياطية غير صحيح')
  const filePath = textOf(entry.file_path) || null
  const createdBy = idOrNull(entry.created_by)

  const db = await getDatabase()
  const result = await db.execute(
    `INSERT INTO backup_history (file_name, file_path, backup_type, created_by, created_at)
     VALUES (?, ?, ?, ?, ?)`,
    [fileName, filePath, backupType, createdBy, nowIso()],
  )
  const id = Number(result.lastInsertId ?? 0) || 0
  await writeAuditLog({
    user_id: createdBy,
    action: 'backup',
    entity_type: 'backup',
    entity_id: id !== 0 ? String(id) : fileName,
    new_values: { file_name: fileName, file_path: filePath, backup_type: backupType },
    description: 'تم إنشاء نسخة احتياطية ' + fileName,
  })
  console.log('Backup registered:', id, fileName)
  return id !== 0 ? id : null
}

/** The newest history rows first; the limit is 100 when missing or 0, kept within 1 to 1,000. */
export async function listBackupHistory(limit: number = 100): Promise<BackupHistoryRow[]> {
  const asked = Math.floor(Number(limit) || 100)
  const bounded = Math.min(1000, Math.max(1, asked))
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    `SELECT id, file_name, file_path, backup_type, created_by, created_at
       FROM backup_history ORDER BY id DESC LIMIT ?`,
    [bounded],
  )
  return rows.map((row) => ({
    id: Number(row.id),
    file_name: textOf(row.file_name),
    file_path: row.file_path === null || row.file_path === undefined ? null : textOf(row.file_path),
    backup_type: textOf(row.backup_type) || 'manual',
    created_by: row.created_by === null || row.created_by === undefined ? null : Number(row.created_by),
    created_at: textOf(row.created_at),
  }))
}

/** SQLite's integrity check; its own failure counts as not valid. */
export async function checkDatabaseIntegrity(): Promise<IntegrityResult> {
  try {
    const db = await getDatabase()
    const rows = await db.select<Record<string, unknown>>('PRAGMA integrity_check')
    const first = rows[0]
    if (!first) return { valid: false, result: 'لم يتم الحصول على نتيجة من SQLite' }
    const result = textOf(Object.values(first)[0])
    return { valid: result.trim().toLowerCase() === 'ok', result }
  } catch (error) {
    return { valid: false, result: errorMessage(error) || 'فشل فحص قاعدة البيانات' }
  }
}

/** Moves the log into the main file; a failure is only logged. */
export async function checkpointDatabase(): Promise<void> {
  try {
    const db = await getDatabase()
    await db.execute('PRAGMA wal_checkpoint(FULL)')
    console.log('SQLite WAL checkpoint completed')
  } catch (error) {
    console.warn('SQLite WAL checkpoint failed:', error)
  }
}

/** Checks, checkpoints and builds the manifest. Throws "قاعدة البيانات غير سليمة: …" when damaged. */
export async function prepareBackup(): Promise<PreparedBackup> {
  const integrity = await checkDatabaseIntegrity()
  if (!integrity.valid) throw new Error('قاعدة البيانات غير سليمة: ' + integrity.result)
  await checkpointDatabase()
  const manifest = await buildBackupManifest()
  return { file_name: backupFileName(), database_name: DATABASE_FILE, manifest }
}

/** Makes a backup archive and records it; answers the native BackupInfo. */
export async function createBackup(userId: number | null): Promise<BackupInfo> {
  const prepared = await prepareBackup()
  const info = await invokeCommand<BackupInfo>('create_offline_backup', {
    fileName: prepared.file_name,
    manifestJson: JSON.stringify(prepared.manifest, null, 2),
  })
  await recordBackupHistory({
    file_name: info.file_name,
    file_path: info.file_path,
    backup_type: 'manual',
    created_by: userId ?? null,
  })
  return info
}

/**
 * Closes every database connection and asks the native side to restore `path`. The page must
 * reload after a success; after a failure the connection stays closed until it does.
 */
export async function restoreBackup(path: string): Promise<RestoreResult> {
  const backupPath = textOf(path).trim()
  if (backupPath === '') throw new Error('مسار النسخة الاحتياطية غير موجود')
  try {
    await getDatabase()
    // No database name: the SQL plugin closes every database it holds.
    await invokeCommand('plugin:sql|close', {})
  } catch (error) {
    console.warn('SQLite close before restore failed:', error)
  }
  return invokeCommand<RestoreResult>('restore_offline_backup', { backupPath })
}
