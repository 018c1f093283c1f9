// A fresh offline database for a test: the fake shell over a real SQLite file in a temporary
// folder, the data layer's cached handle forgotten, and the start-up schema step run on it.
import { installFakeShell, type FakeShell } from './fakeShell'
import { getDatabase, resetDatabaseHandleForTests } from '../../src/data/database'
import { initializeDatabase } from '../../src/data/initializeDatabase'
import type { SqlDatabase } from '../../src/data/sqlClient'

export interface FreshDatabase {
  shell: FakeShell
  db: SqlDatabase
}

/** Installs the fake shell and answers it with the schema in place; call `shell.dispose()` after. */
export async function freshDatabase(): Promise<FreshDatabase> {
  const shell = installFakeShell()
  resetDatabaseHandleForTests()
  await initializeDatabase()
  return { shell, db: await getDatabase() }
}

/** The same without the schema step, for tests that lay out an older file first. */
export async function emptyDatabase(): Promise<FreshDatabase> {
  const shell = installFakeShell()
  resetDatabaseHandleForTests()
  return { shell, db: await getDatabase() }
}
