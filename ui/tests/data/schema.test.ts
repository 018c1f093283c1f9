import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { initializeDatabase } from '../../src/data/initializeDatabase'
import { GOLDEN_INDEXES, GOLDEN_TABLES, GOLDEN_TRIGGERS } from './fixtures/schemaGolden'
import { contentDump, indexShape, objectNames, schemaDump, tableShape } from './schemaInspection'

let env: FreshDatabase
beforeEach(async () => {
  env = await freshDatabase()
})
afterEach(() => env.shell.dispose())

describe('a new database file gets the whole schema', () => {
  test('exactly the forty-three tables, sixty-nine indexes and two triggers', () => {
    const db = env.shell.sqlite()
    expect(objectNames(db, 'table')).toEqual(Object.keys(GOLDEN_TABLES).sort())
    expect(objectNames(db, 'index').filter((n) => n.startsWith('idx_'))).toEqual(
      Object.keys(GOLDEN_INDEXES).sort(),
    )
    expect(objectNames(db, 'trigger')).toEqual(Object.keys(GOLDEN_TRIGGERS).sort())
    expect(Object.keys(GOLDEN_TABLES)).toHaveLength(43)
    expect(Object.keys(GOLDEN_INDEXES)).toHaveLength(69)
  })

  test.each(Object.keys(GOLDEN_TABLES))('%s: columns in order, keys and unique constraints', (table) => {
    const golden = GOLDEN_TABLES[table]
    expect(tableShape(env.shell.sqlite(), table)).toEqual({
      columns: golden.columns,
      foreignKeys: [...golden.foreignKeys].sort(),
      uniques: [...golden.uniques].sort(),
    })
  })

  test('every index covers its table and columns', () => {
    const db = env.shell.sqlite()
    const actual = Object.fromEntries(Object.keys(GOLDEN_INDEXES).map((n) => [n, indexShape(db, n)]))
    expect(actual).toEqual(GOLDEN_INDEXES)
  })

  test('both triggers sit on debt_payments', () => {
    const rows = env.shell
      .sqlite()
      .prepare("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger'")
      .all() as Array<{ name: string; tbl_name: string }>
    expect(Object.fromEntries(rows.map((r) => [r.name, r.tbl_name]))).toEqual(GOLDEN_TRIGGERS)
  })
})

describe('seed rows of a new file', () => {
  test('warehouse, category, unit and the VAT tax as row 1', () => {
    const db = env.shell.sqlite()
    const one = (sql: string) => db.prepare(sql).get()
    expect(one('SELECT id, name, payload FROM warehouses')).toEqual({
      id: 1,
      name: 'المستودع الرئيسي',
      payload: JSON.stringify({ id: 1, name: 'المستودع الرئيسي' }),
    })
    expect(one('SELECT id, name, payload FROM categories')).toEqual({
      id: 1,
      name: 'عام',
      payload: JSON.stringify({ id: 1, name: 'عام' }),
    })
    expect(one('SELECT id, name, code, payload FROM units')).toEqual({
      id: 1,
      name: 'قطعة',
      code: 'pcs',
      payload: JSON.stringify({ id: 1, name: 'قطعة', unit_name: 'قطعة', code: 'pcs', unit_code: 'pcs' }),
    })
    expect(one('SELECT id, name, rate, is_default, is_active FROM taxes')).toEqual({
      id: 1,
      name: 'ضريبة القيمة المضافة',
      rate: 15,
      is_default: 1,
      is_active: 1,
    })
  })

  test('business settings row 1 with the defaults', () => {
    const row = env.shell.sqlite().prepare('SELECT * FROM business_settings').all()
    expect(row).toEqual([
      expect.objectContaining({
        id: 1,
        business_name: 'ZELVORA POS',
        country: 'SA',
        currency: 'SAR',
        vat_enabled: 1,
        default_tax_rate: 15,
        prices_include_tax: 1,
        tax_number: null,
        invoice_footer: null,
      }),
    ])
  })

  test('eight document counters from 1 with six digits; debts use DBT', () => {
    const rows = env.shell
      .sqlite()
      .prepare('SELECT document_type, prefix, next_number, padding FROM document_sequences ORDER BY rowid')
      .all()
    expect(rows).toEqual(
      [
        ['sale', 'INV'],
        ['purchase', 'PUR'],
        ['return', 'RET'],
        ['expense', 'EXP'],
        ['credit_note', 'CRN'],
        ['debit_note', 'DBN'],
        ['debt', 'DBT'],
        ['project', 'PRJ'],
      ].map(([document_type, prefix]) => ({ document_type, prefix, next_number: 1, padding: 6 })),
    )
  })

  test('timestamps are ISO-8601 UTC with milliseconds', () => {
    const row = env.shell.sqlite().prepare('SELECT created_at, updated_at FROM business_settings').get() as {
      created_at: string
      updated_at: string
    }
    expect(row.created_at).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/)
    expect(row.updated_at).toBe(row.created_at)
  })
})

describe('running the step again', () => {
  test('changes neither the schema nor any row', async () => {
    const db = env.shell.sqlite()
    db.prepare("UPDATE document_sequences SET next_number = 101 WHERE document_type = 'sale'").run()
    db.prepare("UPDATE business_settings SET business_name = 'متجر' , default_tax_rate = 5").run()
    const schemaBefore = schemaDump(db)
    const rowsBefore = contentDump(db)
    await initializeDatabase()
    expect(schemaDump(db)).toEqual(schemaBefore)
    expect(contentDump(db)).toEqual(rowsBefore)
  })

  test('brings back seed rows deleted since, and only those', async () => {
    const db = env.shell.sqlite()
    db.prepare("DELETE FROM document_sequences WHERE document_type = 'debt'").run()
    db.prepare('DELETE FROM units').run()
    db.prepare('DELETE FROM taxes').run()
    await initializeDatabase()
    expect(db.prepare("SELECT prefix FROM document_sequences WHERE document_type = 'debt'").get()).toEqual({
      prefix: 'DBT',
    })
    expect(db.prepare('SELECT id, name FROM units').all()).toEqual([{ id: 1, name: 'قطعة' }])
    expect(db.prepare('SELECT id, rate FROM taxes').all()).toEqual([{ id: 1, rate: 15 }])
  })
})

describe('constraints the schema enforces', () => {
  const now = '2024-01-01T00:00:00.000Z'
  const refusals: Array<[string, string, RegExp]> = [
    ['a second business_settings row', `INSERT INTO business_settings (id, created_at, updated_at) VALUES (2, '${now}', '${now}')`, /CHECK constraint failed/],
    ['a project status outside its five', `INSERT INTO projects (id, project_number, name, status, created_at, updated_at) VALUES ('p9', 'PRJ-9', 'x', 'open', '${now}', '${now}')`, /CHECK constraint failed/],
    ['a project at 120 %', `INSERT INTO projects (id, project_number, name, progress_percentage, created_at, updated_at) VALUES ('p9', 'PRJ-9', 'x', 120, '${now}', '${now}')`, /CHECK constraint failed/],
    ['a project payment of 0', `INSERT INTO project_payments (id, project_id, reference_number, payment_date, created_at, updated_at) VALUES ('pp', 'p1', 'PPAY-1', '${now}', '${now}', '${now}')`, /CHECK constraint failed/],
    ['a cash movement of an unknown shift', `INSERT INTO cash_movements (id, shift_id, type, amount, created_at) VALUES ('m', 'nope', 'cash_in', 5, '${now}')`, /FOREIGN KEY constraint failed/],
    ['a kitchen line naming a missing product', `INSERT INTO kitchen_order_items (id, kitchen_order_id, product_id, product_name, created_at, updated_at) VALUES ('ki', 'ko1', 999, 'x', '${now}', '${now}')`, /FOREIGN KEY constraint failed/],
    ['the same category and station twice', `INSERT INTO kitchen_category_stations (id, category_id, kitchen_station_id, created_at, updated_at) VALUES ('m2', 1, 'st1', '${now}', '${now}')`, /UNIQUE constraint failed/],
    ['a second credit note for one return', `INSERT INTO credit_notes (id, reference_no, sale_return_id, sale_id, created_at, updated_at) VALUES ('c2', 'CRN-2', 'r1', 's1', '${now}', '${now}')`, /UNIQUE constraint failed/],
  ]

  function seedDocuments(): void {
    const db = env.shell.sqlite()
    for (const sql of [
      `INSERT INTO projects (id, project_number, name, created_at, updated_at) VALUES ('p1', 'PRJ-1', 'x', '${now}', '${now}')`,
      `INSERT INTO kitchen_stations (id, name, created_at, updated_at) VALUES ('st1', 'grill', '${now}', '${now}')`,
      `INSERT INTO kitchen_category_stations (id, category_id, kitchen_station_id, created_at, updated_at) VALUES ('m1', 1, 'st1', '${now}', '${now}')`,
      `INSERT INTO sales (id, tenant_id, domain, warehouse_id, payload, created_at, updated_at) VALUES ('s1', 't', 'd', 1, '{}', '${now}', '${now}')`,
      `INSERT INTO kitchen_orders (id, sale_id, created_at, updated_at) VALUES ('ko1', 's1', '${now}', '${now}')`,
      `INSERT INTO sale_returns (id, reference_no, sale_id, warehouse_id, created_at, updated_at) VALUES ('r1', 'RET-1', 's1', 1, '${now}', '${now}')`,
      `INSERT INTO credit_notes (id, reference_no, sale_return_id, sale_id, created_at, updated_at) VALUES ('c1', 'CRN-1', 'r1', 's1', '${now}', '${now}')`,
    ]) db.prepare(sql).run()
  }

  test.each(refusals)('refuses %s', async (_what, sql, message) => {
    seedDocuments()
    await expect(env.db.execute(sql, [])).rejects.toMatch(message)
  })

  test('a sale stored without statuses reads pending and not_required', () => {
    seedDocuments()
    expect(env.shell.sqlite().prepare("SELECT sync_status, zatca_status FROM sales WHERE id = 's1'").get()).toEqual({
      sync_status: 'pending',
      zatca_status: 'not_required',
    })
  })

  test('deleting a station clears its order lines and drops its mappings', () => {
    seedDocuments()
    const db = env.shell.sqlite()
    db.prepare(`INSERT INTO products (id, name, payload, updated_at) VALUES (5, 'tea', '{}', '${now}')`).run()
    db.prepare(
      `INSERT INTO kitchen_order_items (id, kitchen_order_id, product_id, product_name, kitchen_station_id, created_at, updated_at)
       VALUES ('ki', 'ko1', 5, 'tea', 'st1', '${now}', '${now}')`,
    ).run()
    db.prepare("DELETE FROM kitchen_stations WHERE id = 'st1'").run()
    expect(db.prepare("SELECT kitchen_station_id FROM kitchen_order_items WHERE id = 'ki'").get()).toEqual({
      kitchen_station_id: null,
    })
    expect(db.prepare('SELECT COUNT(*) AS n FROM kitchen_category_stations').get()).toEqual({ n: 0 })
  })

  test('stock upserts keep one row per product and warehouse', async () => {
    const upsert = `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?) ON CONFLICT(product_id, warehouse_id) DO UPDATE SET quantity = quantity + excluded.quantity`
    await env.db.execute(upsert, [7, 1, 3, now, now])
    await env.db.execute(upsert, [7, 1, 2, now, now])
    expect(env.shell.sqlite().prepare('SELECT product_id, warehouse_id, quantity FROM product_warehouses').all()).toEqual([
      { product_id: 7, warehouse_id: 1, quantity: 5 },
    ])
  })
})
