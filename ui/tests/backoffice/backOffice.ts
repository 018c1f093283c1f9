// A fresh database for the back-office service tests, with small writers for the rows those
// services only read (warehouses, suppliers, projects) and a few readers for assertions.
import { afterEach, beforeEach, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'

const AT = '2026-01-01T00:00:00.000Z'

export interface BackOfficeDb {
  env: FreshDatabase
  /** Runs one statement on the test's file. */
  run(sql: string, ...values: unknown[]): void
  all<T = Record<string, unknown>>(sql: string, ...values: unknown[]): T[]
  one<T = Record<string, unknown>>(sql: string, ...values: unknown[]): T
  count(table: string): number
  addWarehouse(id: number, name: string): void
  addSupplier(id: number, name: string, company?: string | null): void
  addProject(id: string, items?: string[]): void
  /** The counter's next number of a document type. */
  nextNumber(type: string): number
}

/** Installs a fresh database before each test of the file (console quietened) and disposes it after. */
export function useBackOfficeDb(): BackOfficeDb {
  let env: FreshDatabase
  beforeEach(async () => {
    env = await freshDatabase()
    vi.spyOn(console, 'log').mockImplementation(() => {})
  })
  afterEach(() => {
    env.shell.dispose()
    vi.restoreAllMocks()
    vi.useRealTimers()
  })
  const sqlite = () => env.shell.sqlite()
  const db: BackOfficeDb = {
    get env() {
      return env
    },
    run: (sql, ...values) => void sqlite().prepare(sql).run(...values),
    all: <T>(sql: string, ...values: unknown[]) => sqlite().prepare(sql).all(...values) as T[],
    one: <T>(sql: string, ...values: unknown[]) => sqlite().prepare(sql).get(...values) as T,
    count: (table) => (sqlite().prepare(`SELECT COUNT(*) AS n FROM ${table}`).get() as { n: number }).n,
    addWarehouse: (id, name) =>
      db.run('INSERT INTO warehouses (id, name, payload, updated_at) VALUES (?, ?, ?, ?)', id, name,
        JSON.stringify({ id, name }), AT),
    addSupplier: (id, name, company = null) =>
      db.run('INSERT INTO suppliers (id, name, company_name, created_at, updated_at) VALUES (?, ?, ?, ?, ?)',
        id, name, company, AT, AT),
    addProject(id, items = []) {
      db.run(`INSERT INTO projects (id, project_number, name, created_at, updated_at) VALUES (?, ?, ?, ?, ?)`,
        id, 'PRJ-' + id, 'Project ' + id, AT, AT)
      for (const item of items) {
        db.run('INSERT INTO project_items (id, project_id, name, created_at, updated_at) VALUES (?, ?, ?, ?, ?)',
          item, id, 'Item ' + item, AT, AT)
      }
    },
    nextNumber: (type) =>
      (sqlite().prepare('SELECT next_number FROM document_sequences WHERE document_type = ?').get(type) as {
        next_number: number
      }).next_number,
  }
  return db
}
