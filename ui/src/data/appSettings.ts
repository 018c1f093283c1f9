// Device settings as text values under fixed keys (printer, terminal, ZATCA).
import { getDatabase } from './database'
import { sqlStatement, type BatchStatement } from './allOrNothing'
import { nowIso } from './values'

/** The stored value of `key`, or null when the key was never written (or holds null). */
export async function getAppSetting(key: string): Promise<string | null> {
  const db = await getDatabase()
  const rows = await db.select<{ value: string | null }>(
    'SELECT value FROM app_settings WHERE key = ? LIMIT 1',
    [key],
  )
  const value = rows[0]?.value
  return value === undefined || value === null ? null : String(value)
}

/** The stored values of `keys` in one read, each as getAppSetting answers it. */
export async function getAppSettings<K extends string>(keys: readonly K[]): Promise<Record<K, string | null>> {
  const db = await getDatabase()
  const rows = await db.select<{ key: string; value: string | null }>(
    `SELECT key, value FROM app_settings WHERE key IN (${keys.map(() => '?').join(', ')})`,
    [...keys],
  )
  const stored = new Map(rows.map((row) => [row.key, row.value]))
  const values = {} as Record<K, string | null>
  for (const key of keys) {
    const value = stored.get(key)
    values[key] = value === undefined || value === null ? null : String(value)
  }
  return values
}

/** The one statement that stores `value` under `key`; a rewrite keeps the first write's created_at. */
export function appSettingStatement(key: string, value: string | null, at: string = nowIso()): BatchStatement {
  return sqlStatement(
    `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES (?, ?, ?, ?)
     ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at`,
    [key, value, at, at],
  )
}

/** Stores `value` under `key` in one statement. Fails with the SQL plugin's error text. */
export async function setAppSetting(key: string, value: string | null): Promise<void> {
  const db = await getDatabase()
  const { query, values } = appSettingStatement(key, value)
  await db.execute(query, values)
}
