// Stored sales, shifts and table readers for the return and debit-note tests, over the test's
// real SQLite file. Sales go through createLocalSale, so their lines are stored as the sale
// screen stores them.
import type Database from 'better-sqlite3'
import { afterEach, beforeEach, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { setAppLocale } from '../../src/frame/i18n/appI18n'
import { createLocalSale, type SalePayload } from '../../src/pos'
import { addProduct, MAIN_WAREHOUSE, salePayload, saleRequest, type LineFixture } from '../pos/catalogue'

export { MAIN_WAREHOUSE }

const AT = '2026-01-01T08:00:00.000Z'

export interface DocumentsDatabase {
  env(): FreshDatabase
  sqlite(): Database.Database
  t: TableReader
}

/**
 * A fresh database with the catalogue below for each test of the file (the page in Arabic, its
 * console quiet), closed after it. Hooks a file adds afterwards run before the closing.
 */
export function useDocumentsDatabase(): DocumentsDatabase {
  let env: FreshDatabase | null = null
  const sqlite = () => env!.shell.sqlite()
  beforeEach(async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    vi.spyOn(console, 'error').mockImplementation(() => {})
    env = await freshDatabase()
    setAppLocale('ar')
    addCatalogue(sqlite())
  })
  afterEach(() => {
    env?.shell.dispose()
    vi.restoreAllMocks()
  })
  return { env: () => env!, sqlite, t: tables(sqlite) }
}

/** Products 1 (قهوة), 2 (كعك) and 3 (a service, تركيب), each with 100 in stock. */
export function addCatalogue(db: Database.Database): void {
  addProduct(db, { id: 1, name: 'قهوة', stock: 100 })
  addProduct(db, { id: 2, name: 'كعك', stock: 100 })
  addProduct(db, { id: 3, name: 'تركيب', type: ' Service ', stock: null })
}

export function addShift(db: Database.Database, id: string, status = 'open', openedAt = AT, userId = 1): void {
  db.prepare(
    `INSERT INTO shifts (id, user_id, warehouse_id, opened_at, status, created_at, updated_at)
     VALUES (?, ?, 1, ?, ?, ?, ?)`,
  ).run(id, userId, openedAt, status, openedAt, openedAt)
}

/** A sale of the given lines at 15 % exclusive (10.00 a unit unless given). */
export function sell(lines: LineFixture[], extra: Partial<SalePayload> = {}): Promise<string> {
  return createLocalSale(saleRequest(salePayload(lines, extra)))
}

/** A sale of one line whose stored figures are given as the sale screen computed them. */
export function sellOneLine(line: {
  product: number
  qty: number
  price: number
  discount: number
  rate: number
  tax: number
  subtotal: number
}): Promise<string> {
  return createLocalSale(
    saleRequest(
      salePayload([{ product: line.product, qty: line.qty, price: line.price }], {
        discount: [line.discount],
        tax_rate: [line.rate],
        tax: [line.tax],
        subtotal: [line.subtotal],
      }),
    ),
  )
}

export interface TableReader {
  count(table: string): number
  rows<T = Record<string, unknown>>(sql: string, ...values: unknown[]): T[]
  stock(productId: number, warehouseId?: number): number | undefined
  /** The next number of each document counter. */
  counters(): Record<string, number>
  saleLineIds(saleId: string): number[]
}

export function tables(db: () => Database.Database): TableReader {
  return {
    count: (table) => (db().prepare(`SELECT COUNT(*) AS n FROM ${table}`).get() as { n: number }).n,
    rows: <T>(sql: string, ...values: unknown[]) => db().prepare(sql).all(...values) as T[],
    stock: (productId, warehouseId = MAIN_WAREHOUSE) =>
      (
        db()
          .prepare('SELECT quantity FROM product_warehouses WHERE product_id = ? AND warehouse_id = ?')
          .get(productId, warehouseId) as { quantity: number } | undefined
      )?.quantity,
    counters: () =>
      Object.fromEntries(
        (db().prepare('SELECT document_type, next_number FROM document_sequences').all() as Array<{
          document_type: string
          next_number: number
        }>).map((r) => [r.document_type, r.next_number]),
      ),
    saleLineIds: (saleId) =>
      (db().prepare('SELECT id FROM sale_items WHERE sale_id = ? ORDER BY id').all(saleId) as Array<{ id: number }>).map(
        (r) => r.id,
      ),
  }
}

/** Makes every insert into (or update of) `table` fail, as a full disk or a broken file would. */
export function failWritesTo(db: Database.Database, table: string, on: 'INSERT' | 'UPDATE' = 'INSERT'): void {
  db.exec(
    `CREATE TRIGGER forced_failure_${table}_${on.toLowerCase()} BEFORE ${on} ON ${table}
     BEGIN SELECT RAISE(ABORT, 'forced failure'); END`,
  )
}
