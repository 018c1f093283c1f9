// Rows the system needs from its first minute. Each seed tests for an empty table or uses
// INSERT OR IGNORE, so running it again never overwrites what the user changed.
import type { SqlDatabase } from '../sqlClient'
import { nowIso, finiteOr, parseJsonRecord } from '../values'

const MAIN_WAREHOUSE = { id: 1, name: 'المستودع الرئيسي' }
const GENERAL_CATEGORY = { id: 1, name: 'عام' }
const PIECE_UNIT = { id: 1, name: 'قطعة', unit_name: 'قطعة', code: 'pcs', unit_code: 'pcs' }

export const VAT_TAX_NAME = 'ضريبة القيمة المضافة'

/** The counters written at start-up, in their order. */
export const SEEDED_SEQUENCES: ReadonlyArray<readonly [type: string, prefix: string]> = [
  ['sale', 'INV'],
  ['purchase', 'PUR'],
  ['return', 'RET'],
  ['expense', 'EXP'],
  ['credit_note', 'CRN'],
  ['debit_note', 'DBN'],
  ['debt', 'DBT'],
  ['project', 'PRJ'],
]

async function isEmpty(database: SqlDatabase, table: string): Promise<boolean> {
  const rows = await database.select(`SELECT 1 AS found FROM ${table} LIMIT 1`, [])
  return rows.length === 0
}

async function seedCatalogue(database: SqlDatabase): Promise<void> {
  if (await isEmpty(database, 'warehouses')) {
    await database.execute(
      'INSERT INTO warehouses (id, name, payload, updated_at) VALUES (?, ?, ?, ?)',
      [MAIN_WAREHOUSE.id, MAIN_WAREHOUSE.name, JSON.stringify(MAIN_WAREHOUSE), nowIso()],
    )
    console.log('Offline default warehouse created')
  }
  if (await isEmpty(database, 'categories')) {
    await database.execute(
      'INSERT INTO categories (id, name, payload, updated_at) VALUES (?, ?, ?, ?)',
      [GENERAL_CATEGORY.id, GENERAL_CATEGORY.name, JSON.stringify(GENERAL_CATEGORY), nowIso()],
    )
    console.log('Offline default category created')
  }
  if (await isEmpty(database, 'units')) {
    await database.execute(
      'INSERT INTO units (id, name, code, payload, updated_at) VALUES (?, ?, ?, ?, ?)',
      [PIECE_UNIT.id, PIECE_UNIT.name, PIECE_UNIT.code, JSON.stringify(PIECE_UNIT), nowIso()],
    )
    console.log('Offline default unit created')
  }
}

interface ProductPayloadRow {
  id: number
  payload: string | null
}

// Old product records kept their opening stock in the payload; product_warehouses is the stock
// of record now. A payload figure that is not a number counts as missing rather than stopping
// start-up on every launch.
// Only products with no stock row at all are read, in one call: a shop of many products starts
// without a read per product.
async function migrateLegacyStock(database: SqlDatabase): Promise<void> {
  const products = await database.select<ProductPayloadRow>(
    `SELECT p.id, p.payload FROM products p
     WHERE NOT EXISTS (SELECT 1 FROM product_warehouses pw WHERE pw.product_id = p.id)`,
    [],
  )
  for (const product of products) {
    const payload = parseJsonRecord(product.payload)
    const warehouseId = finiteOr(payload.warehouse_id, 0)
    if (warehouseId === 0) continue
    const quantity = finiteOr(payload.stock ?? payload.qty ?? 0, 0)
    const now = nowIso()
    await database.execute(
      `INSERT OR IGNORE INTO product_warehouses
         (product_id, warehouse_id, quantity, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?)`,
      [product.id, warehouseId, quantity, now, now],
    )
    console.log('Offline legacy product stock migrated:', {
      product_id: product.id,
      warehouse_id: warehouseId,
      quantity,
    })
  }
}

// One batch: every start runs them, and on a file that has them they change nothing.
async function seedSettingsAndCounters(database: SqlDatabase): Promise<void> {
  const now = nowIso()
  await database.batch([
    {
      query: `INSERT OR IGNORE INTO taxes (id, name, rate, is_default, is_active, created_at, updated_at)
     VALUES (1, ?, 15, 1, 1, ?, ?)`,
      values: [VAT_TAX_NAME, now, now],
    },
    {
      query: `INSERT OR IGNORE INTO business_settings
       (id, business_name, country, currency, vat_enabled, default_tax_rate, created_at, updated_at)
     VALUES (1, 'ZELVORA POS', 'SA', 'SAR', 1, 15, ?, ?)`,
      values: [now, now],
    },
    ...SEEDED_SEQUENCES.map(([documentType, prefix]) => ({
      query: `INSERT OR IGNORE INTO document_sequences (document_type, prefix, next_number, padding, updated_at)
       VALUES (?, ?, 1, 6, ?)`,
      values: [documentType, prefix, now],
    })),
  ])
}

/** Writes every seed, in the start-up order. */
export async function seedDatabase(database: SqlDatabase): Promise<void> {
  await seedCatalogue(database)
  await migrateLegacyStock(database)
  await seedSettingsAndCounters(database)
}
