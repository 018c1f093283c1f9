// Rows the system needs from its first minute. Each seed tests for an empty table or uses
// INSERT OR IGNORE, so running it again never overwrites what the user changed.
import type { BatchResult, BatchStatement } from '../sqlTypes'
import { nowIso, finiteOr, parseJsonRecord } from '../values'
import { rowsOf, type PlannedWrites } from './schemaBatch'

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

// A seed's write and the console line it earns once stored.
interface SeedWrite {
  statement: BatchStatement
  logged?: () => void
}

const CATALOGUE_SEEDS = [
  {
    table: 'warehouses',
    insert: (): BatchStatement => ({
      query: 'INSERT INTO warehouses (id, name, payload, updated_at) VALUES (?, ?, ?, ?)',
      values: [MAIN_WAREHOUSE.id, MAIN_WAREHOUSE.name, JSON.stringify(MAIN_WAREHOUSE), nowIso()],
    }),
    line: 'Offline default warehouse created',
  },
  {
    table: 'categories',
    insert: (): BatchStatement => ({
      query: 'INSERT INTO categories (id, name, payload, updated_at) VALUES (?, ?, ?, ?)',
      values: [GENERAL_CATEGORY.id, GENERAL_CATEGORY.name, JSON.stringify(GENERAL_CATEGORY), nowIso()],
    }),
    line: 'Offline default category created',
  },
  {
    table: 'units',
    insert: (): BatchStatement => ({
      query: 'INSERT INTO units (id, name, code, payload, updated_at) VALUES (?, ?, ?, ?, ?)',
      values: [PIECE_UNIT.id, PIECE_UNIT.name, PIECE_UNIT.code, JSON.stringify(PIECE_UNIT), nowIso()],
    }),
    line: 'Offline default unit created',
  },
] as const

interface ProductPayloadRow {
  id: number
  payload: string | null
}

// Only products with no stock row at all are read: a shop of many products starts without a read
// per product.
const LEGACY_STOCK_QUERY = `SELECT p.id, p.payload FROM products p
  WHERE NOT EXISTS (SELECT 1 FROM product_warehouses pw WHERE pw.product_id = p.id)`

// Old product records kept their opening stock in the payload; product_warehouses is the stock
// of record now. A payload figure that is not a number counts as missing rather than stopping
// start-up on every launch.
function legacyStockWrites(products: readonly ProductPayloadRow[]): SeedWrite[] {
  const writes: SeedWrite[] = []
  for (const product of products) {
    const payload = parseJsonRecord(product.payload)
    const warehouseId = finiteOr(payload.warehouse_id, 0)
    if (warehouseId === 0) continue
    const quantity = finiteOr(payload.stock ?? payload.qty ?? 0, 0)
    const now = nowIso()
    writes.push({
      statement: {
        query: `INSERT OR IGNORE INTO product_warehouses
         (product_id, warehouse_id, quantity, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?)`,
        values: [product.id, warehouseId, quantity, now, now],
      },
      logged: () =>
        console.log('Offline legacy product stock migrated:', {
          product_id: product.id,
          warehouse_id: warehouseId,
          quantity,
        }),
    })
  }
  return writes
}

// Every start writes them; on a file that has them they change nothing.
function settingsAndCounterWrites(): SeedWrite[] {
  const now = nowIso()
  return [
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
  ].map((statement) => ({ statement }))
}

/** What the seeds depend on: which catalogue tables are empty, which products lack stock rows. */
export function seedReads(): BatchStatement[] {
  return [
    ...CATALOGUE_SEEDS.map(({ table }) => ({ query: `SELECT 1 AS found FROM ${table} LIMIT 1`, rows: true })),
    { query: LEGACY_STOCK_QUERY, rows: true },
  ]
}

/**
 * Every seed's write, in the start-up order, from the answers of seedReads. None of the writes
 * changes what another seed read, so reading first gives the same rows as reading in turn.
 */
export function seedWrites(reads: readonly BatchResult[]): PlannedWrites {
  const writes: SeedWrite[] = [
    ...CATALOGUE_SEEDS.flatMap((seed, index) =>
      rowsOf(reads[index]).length === 0 ? [{ statement: seed.insert(), logged: () => console.log(seed.line) }] : [],
    ),
    ...legacyStockWrites(rowsOf<ProductPayloadRow>(reads[CATALOGUE_SEEDS.length])),
    ...settingsAndCounterWrites(),
  ]
  return {
    statements: writes.map(({ statement }) => statement),
    logged: writes.flatMap(({ logged }) => (logged ? [logged] : [])),
  }
}
