// Column migrations for files written by older builds. A migration only ever appends missing
// columns with ALTER TABLE ... ADD COLUMN; names come from the fixed lists below, never from input.
// The start-up step reads the columns it needs in its own batches (columnsRead) and gets the
// statements to add back from the *Additions functions.
import type { SqlDatabase } from '../sqlClient'
import type { BatchStatement } from '../sqlTypes'
import type { PlannedWrites } from './schemaBatch'

type ColumnDefinition = readonly [column: string, definition: string]

/** The columns of each table that exists, by table name (a missing table is absent). */
export type TableColumns = Map<string, Set<string>>

interface TableInfoRow {
  name: string
}

async function columnNames(database: SqlDatabase, table: string): Promise<Set<string>> {
  const rows = await database.select<TableInfoRow>(`PRAGMA table_info(${table})`, [])
  return new Set(rows.map((row) => String(row.name)))
}

/** Adds each missing column in order; `added` is told of every column it adds. */
export async function addMissingColumns(
  database: SqlDatabase,
  table: string,
  columns: readonly ColumnDefinition[],
  added: (column: string) => void = () => {},
): Promise<void> {
  const existing = await columnNames(database, table)
  for (const [column, definition] of columns) {
    if (existing.has(column)) continue
    await database.execute(addColumnStatement(table, column, definition), [])
    existing.add(column)
    added(column)
  }
}

function addColumnStatement(table: string, column: string, definition: string): string {
  return `ALTER TABLE ${table} ADD COLUMN ${column} ${definition}`
}

/** The read of the columns of each of `tables` that exists, as a batch statement with its rows. */
export function columnsRead(tables: readonly string[]): BatchStatement {
  return {
    query: `SELECT m.name AS table_name, c.name AS column_name
     FROM sqlite_master m, pragma_table_info(m.name) c
     WHERE m.type = 'table' AND m.name IN (SELECT value FROM json_each(?))`,
    values: [JSON.stringify(tables)],
    rows: true,
  }
}

/** The answer of columnsRead. */
export function tableColumns(rows: ReadonlyArray<Record<string, unknown>>): TableColumns {
  const found: TableColumns = new Map()
  for (const row of rows) {
    const table = String(row.table_name)
    if (!found.has(table)) found.set(table, new Set())
    found.get(table)!.add(String(row.column_name))
  }
  return found
}

// Adds to `planned`, in order, each of `columns` that `existing` lacks (kept up to date).
function planMissing(
  planned: PlannedWrites,
  table: string,
  existing: Set<string>,
  columns: readonly ColumnDefinition[],
  added: (column: string) => void,
): PlannedWrites {
  for (const [column, definition] of columns) {
    if (existing.has(column)) continue
    planned.statements.push({ query: addColumnStatement(table, column, definition), values: [] })
    existing.add(column)
    planned.logged.push(() => added(column))
  }
  return planned
}

const nothing = (): PlannedWrites => ({ statements: [], logged: [] })

/** sales.order_number, the day's order number of a sale. */
const SALE_ORDER_NUMBER_COLUMNS: readonly ColumnDefinition[] = [['order_number', 'INTEGER']]

/** The seven reporting columns of a document that ZATCA is told about, in order. */
export function zatcaStateColumns(defaultStatus: 'not_required' | 'pending'): readonly ColumnDefinition[] {
  return [
    ['zatca_status', `TEXT NOT NULL DEFAULT '${defaultStatus}'`],
    ['zatca_qr', 'TEXT'],
    ['zatca_response', 'TEXT'],
    ['zatca_invoice_hash', 'TEXT'],
    ['zatca_icv', 'INTEGER'],
    ['zatca_submitted_at', 'TEXT'],
    ['zatca_last_error', 'TEXT'],
  ]
}

/** The order number, then the reporting columns, of sales (created just before). */
export function saleColumnAdditions(found: TableColumns): PlannedWrites {
  const existing = found.get('sales') ?? new Set<string>()
  const planned = planMissing(nothing(), 'sales', existing, SALE_ORDER_NUMBER_COLUMNS, (column) =>
    console.log('Sales column added:', column),
  )
  return planMissing(planned, 'sales', existing, zatcaStateColumns('not_required'), () => {})
}

/** business_settings.prices_include_tax; an existing row reads 1. */
const PRICES_INCLUDE_TAX_COLUMNS: readonly ColumnDefinition[] = [['prices_include_tax', 'INTEGER NOT NULL DEFAULT 1']]

export function pricesIncludeTaxAdditions(found: TableColumns): PlannedWrites {
  return planMissing(
    nothing(),
    'business_settings',
    found.get('business_settings') ?? new Set<string>(),
    PRICES_INCLUDE_TAX_COLUMNS,
    (column) => console.log('Offline business setting column added:', column),
  )
}

const PROJECT_LINK_COLUMNS: ReadonlyArray<readonly [table: string, columns: ColumnDefinition[]]> = [
  ['sales', [['project_id', 'TEXT']]],
  ['sale_items', [['project_item_id', 'TEXT']]],
  ['purchases', [['project_id', 'TEXT']]],
  ['purchase_items', [['project_item_id', 'TEXT']]],
  [
    'expenses',
    [
      ['project_id', 'TEXT'],
      ['project_item_id', 'TEXT'],
    ],
  ],
]

/** The tables of the project link columns, for columnsRead. */
export const PROJECT_LINK_TABLES: readonly string[] = PROJECT_LINK_COLUMNS.map(([table]) => table)

/** The project link columns; tables not created yet are left for the next pass. */
export function projectLinkAdditions(found: TableColumns): PlannedWrites {
  const planned = nothing()
  for (const [table, columns] of PROJECT_LINK_COLUMNS) {
    const names = found.get(table)
    if (!names) continue
    planMissing(planned, table, names, columns, (column) => console.log('Project link column added:', { table, column }))
  }
  return planned
}

/** Every column the migrations add, by table: a file that has them all needs none of them. */
export const MIGRATED_COLUMNS: ReadonlyArray<readonly [table: string, columns: readonly string[]]> = [
  ['sales', [...SALE_ORDER_NUMBER_COLUMNS, ...zatcaStateColumns('not_required')].map(([column]) => column)],
  ['business_settings', PRICES_INCLUDE_TAX_COLUMNS.map(([column]) => column)],
  ...PROJECT_LINK_COLUMNS.map(([table, columns]) => [table, columns.map(([column]) => column)] as const),
]
