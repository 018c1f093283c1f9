// Device settings as text values under fixed keys (printer, terminal, ZATCA).
import { getDatabase } from './database'
import { nowIso } from './helpers'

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

/**
 * Stores `value` under `key` in one statement; a rewrite keeps the first write's created_at.
 * Fails with the SQL plugin's error text.
 */
export async function setAppSetting(key: string, value: string | null): Promise<void> {
  const db = await getDatabase()
  const now = nowIso()
  await db.execute(
    `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES (?, ?, ?, ?)
     ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at`,
    [key, value, now, now],
  )
}
