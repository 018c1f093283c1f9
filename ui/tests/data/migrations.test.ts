import { afterEach, describe, expect, test } from 'vitest'
import { emptyDatabase, type FreshDatabase } from '../support/database'
import { initializeDatabase } from '../../src/data/initializeDatabase'
import { TABLES } from '../../src/data/schema/tables'
import Database from 'better-sqlite3'
import { join } from 'node:path'
import { DATABASE_FILE } from '../../src/data/database'
import { columnLines, contentDump, schemaDump } from './schemaInspection'

// An older file: the table as an earlier version created it, without the named columns.
function olderDefinition(table: keyof typeof TABLES, dropped: string[]): string {
  return TABLES[table]
    .split('\n')
    .filter((line) => !dropped.some((name) => line.trim().startsWith(name + ' ')))
    .join('\n')
    .replace(/,(\s*\))\s*$/, '$1')
}

const LATER_SALE_COLUMNS = [
  'order_number',
  'project_id',
  'zatca_status',
  'zatca_qr',
  'zatca_response',
  'zatca_invoice_hash',
  'zatca_icv',
  'zatca_submitted_at',
  'zatca_last_error',
]

let env: FreshDatabase
afterEach(() => env.shell.dispose())

async function olderFile(): Promise<FreshDatabase> {
  env = await emptyDatabase()
  const db = env.shell.sqlite()
  db.exec(olderDefinition('sales', LATER_SALE_COLUMNS))
  db.exec(olderDefinition('business_settings', ['prices_include_tax']))
  db.exec(TABLES.products)
  const now = '2025-01-01T00:00:00.000Z'
  db.prepare(
    `INSERT INTO sales (id, tenant_id, domain, warehouse_id, payload, created_at, updated_at)
     VALUES ('s1', 't', 'd', 1, '{}', ?, ?)`,
  ).run(now, now)
  db.prepare(
    `INSERT INTO business_settings (id, business_name, created_at, updated_at) VALUES (1, 'Old shop', ?, ?)`,
  ).run(now, now)
  const product = db.prepare('INSERT INTO products (id, name, payload, updated_at) VALUES (?, ?, ?, ?)')
  product.run(1, 'legacy', JSON.stringify({ warehouse_id: 3, stock: 12 }), now)
  product.run(2, 'no warehouse', JSON.stringify({ stock: 5 }), now)
  product.run(3, 'qty only', JSON.stringify({ warehouse_id: 1, qty: 4 }), now)
  product.run(4, 'broken payload', 'not json', now)
  return env
}

describe('start-up on a file of an older version', () => {
  test('sales gain the order number and reporting columns; old sales read not_required', async () => {
    await olderFile()
    await initializeDatabase()
    const db = env.shell.sqlite()
    const names = columnLines(db, 'sales').map((line) => line.split(' ')[0])
    for (const column of LATER_SALE_COLUMNS) expect(names).toContain(column)
    expect(db.prepare("SELECT zatca_status FROM sales WHERE id = 's1'").get()).toEqual({
      zatca_status: 'not_required',
    })
  })

  test('business settings gain prices_include_tax = 1 and keep their values', async () => {
    await olderFile()
    await initializeDatabase()
    expect(
      env.shell.sqlite().prepare('SELECT business_name, prices_include_tax FROM business_settings').get(),
    ).toEqual({ business_name: 'Old shop', prices_include_tax: 1 })
  })

  test('stock named in old product payloads moves to the stock table, once', async () => {
    await olderFile()
    await initializeDatabase()
    const stock = () =>
      env.shell
        .sqlite()
        .prepare('SELECT product_id, warehouse_id, quantity FROM product_warehouses ORDER BY product_id')
        .all()
    expect(stock()).toEqual([
      { product_id: 1, warehouse_id: 3, quantity: 12 },
      { product_id: 3, warehouse_id: 1, quantity: 4 },
    ])
    await initializeDatabase()
    expect(stock()).toHaveLength(2)
  })

  test('a product whose stock rows were removed gets its row again at the next start', async () => {
    await olderFile()
    await initializeDatabase()
    env.shell.sqlite().prepare('DELETE FROM product_warehouses WHERE product_id = 1').run()
    await initializeDatabase()
    expect(
      env.shell.sqlite().prepare('SELECT warehouse_id, quantity FROM product_warehouses WHERE product_id = 1').all(),
    ).toEqual([{ warehouse_id: 3, quantity: 12 }])
  })

  test('a second start changes neither the schema nor any row', async () => {
    await olderFile()
    await initializeDatabase()
    const db = env.shell.sqlite()
    const before = { schema: schemaDump(db), content: contentDump(db) }
    await initializeDatabase()
    expect({ schema: schemaDump(db), content: contentDump(db) }).toEqual(before)
  })

  test('a used counter survives a restart', async () => {
    await olderFile()
    await initializeDatabase()
    env.shell.sqlite().prepare("UPDATE document_sequences SET next_number = 101 WHERE document_type = 'sale'").run()
    await initializeDatabase()
    expect(
      env.shell.sqlite().prepare("SELECT next_number FROM document_sequences WHERE document_type = 'sale'").get(),
    ).toEqual({ next_number: 101 })
  })
  test('the debt triggers an older file was created with are replaced by the current ones', async () => {
    await olderFile()
    const db = env.shell.sqlite()
    db.exec(TABLES.debts)
    db.exec(TABLES.debt_payments)
    db.exec(`CREATE TRIGGER trg_debt_payments_validate_insert BEFORE INSERT ON debt_payments FOR EACH ROW
      BEGIN SELECT CASE WHEN NEW.amount > 0 THEN RAISE(ABORT, 'old rule') END; END`)
    await initializeDatabase()
    db.exec(`INSERT INTO debts (id, reference_no, direction, party_name, original_amount, remaining_amount,
      debt_date, created_at, updated_at) VALUES ('d', 'DBT-1', 'payable', 'P', 0.3, 0.3, 'a', 'a', 'a')`)
    const pay = db.prepare(`INSERT INTO debt_payments (id, debt_id, amount, payment_date, created_at)
      VALUES (?, 'd', ?, 'a', 'a')`)
    pay.run('p1', 0.1)
    pay.run('p2', 0.2)
    expect(db.prepare("SELECT status FROM debts WHERE id = 'd'").get()).toEqual({ status: 'paid' })
  })
})

describe('start-up failure', () => {
  test('a locked file rejects with the error, and the next start completes', async () => {
    env = await emptyDatabase()
    const { getDatabase } = await import('../../src/data/database')
    const db = await getDatabase()
    await db.execute('PRAGMA busy_timeout = 0', [])
    const other = new Database(join(env.shell.dataDir, DATABASE_FILE))
    try {
      other.exec('BEGIN EXCLUSIVE')
      await expect(initializeDatabase()).rejects.toThrow(/locked|busy/i)
      other.exec('ROLLBACK')
      await initializeDatabase()
      expect(other.prepare("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'").get()).toEqual({ n: 43 })
    } finally {
      other.close()
    }
  })
})
