// The one offline database of the page. Every service calls getDatabase() at the start of each
// operation; the handle is opened once and kept for the life of the page.
import { SqlDatabase } from './sqlClient'

export const DATABASE_FILE = 'zelvora_pos_offline_v2.db'
export const DATABASE_URL = 'sqlite:' + DATABASE_FILE

/** The edition marker of this build; the sidebar shows the offline badge from it. */
export const appEnvironment = 'offline' as const

const CONNECTION_PRAGMAS = [
  'PRAGMA foreign_keys = ON',
  'PRAGMA journal_mode = WAL',
  'PRAGMA busy_timeout = 5000',
] as const

let databaseHandle: SqlDatabase | null = null

/**
 * Answers the open database, loading it on the first call.
 * Fails with the SQL plugin's error text when load fails (the handle stays unset, so the next call
 * tries again) or when a PRAGMA fails (the handle is kept; later calls return it as is).
 * Concurrent first calls are not merged: start-up awaits the first one before anything else runs.
 */
export async function getDatabase(): Promise<SqlDatabase> {
  if (databaseHandle) return databaseHandle
  console.log('SQLite database file:', DATABASE_FILE)
  databaseHandle = await SqlDatabase.load(DATABASE_URL)
  const db = databaseHandle
  for (const pragma of CONNECTION_PRAGMAS) await db.execute(pragma, [])
  return db
}

/** Forgets the cached handle so a test can start from a page load again. Tests only. */
export function resetDatabaseHandleForTests(): void {
  databaseHandle = null
}
