// Column migrations for files written by older builds. A migration only ever appends missing
// columns with ALTER TABLE ... ADD COLUMN; names come from the fixed lists below, never from input.
import type { SqlDatabase } from '../sqlClient'

type ColumnDefinition = readonly [column: string, definition: string]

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
  await addColumnsBeside(database, table, await columnNames(database, table), columns, added)
}

// Adds, in order, each of `columns` that `existing` (the table's columns, kept up to date) lacks.
async function addColumnsBeside(
  database: SqlDatabase,
  table: string,
  existing: Set<string>,
  columns: readonly ColumnDefinition[],
  added: (column: string) => void,
): Promise<void> {
  for (const [column, definition] of columns) {
    if (existing.has(column)) continue
    await database.execute(`ALTER TABLE ${table} ADD COLUMN ${column} ${definition}`, [])
    existing.add(column)
    added(column)
  }
}

/** sales.order_number, the day's order number of a sale. */
const SALE_ORDER_NUMBER_COLUMNS: readonly ColumnDefinition[] = [['order_number', 'INTEGER']]

export async function addSaleOrderNumberColumn(database: SqlDatabase): Promise<void> {
  await addMissingColumns(database, 'sales', SALE_ORDER_NUMBER_COLUMNS, (column) =>
    console.log('Sales column added:', column),
  )
}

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

/** The reporting columns of sales. */
export async function addSaleZatcaColumns(database: SqlDatabase): Promise<void> {
  await addMissingColumns(database, 'sales', zatcaStateColumns('not_required'))
}

/** business_settings.prices_include_tax; an existing row reads 1. */
const PRICES_INCLUDE_TAX_COLUMNS: readonly ColumnDefinition[] = [['prices_include_tax', 'INTEGER NOT NULL DEFAULT 1']]

export async function addPricesIncludeTaxColumn(database: SqlDatabase): Promise<void> {
  await addMissingColumns(
    database,
    'business_settings',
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

/** The columns of each of `tables` that exists, in one read (a table that is missing is absent). */
async function columnsOfTables(database: SqlDatabase, tables: readonly string[]): Promise<Map<string, Set<string>>> {
  const rows = await database.select<{ table_name: string; column_name: string }>(
    `SELECT m.name AS table_name, c.name AS column_name
     FROM sqlite_master m, pragma_table_info(m.name) c
     WHERE m.type = 'table' AND m.name IN (SELECT value FROM json_each(?))`,
    [JSON.stringify(tables)],
  )
  const found = new Map<string, Set<string>>()
  for (const row of rows) {
    const table = String(row.table_name)
    if (!found.has(table)) found.set(table, new Set())
    found.get(table)!.add(String(row.column_name))
  }
  return found
}

/**
 * The project link columns; tables not created yet are left for the next pass. On a file that has
 * them all, the whole pass is one read.
 */
export async function addProjectLinkColumns(database: SqlDatabase): Promise<void> {
  const existing = await columnsOfTables(database, PROJECT_LINK_COLUMNS.map(([table]) => table))
  for (const [table, columns] of PROJECT_LINK_COLUMNS) {
    const names = existing.get(table)
    if (!names) continue
    await addColumnsBeside(database, table, names, columns, (column) =>
      console.log('Project link column added:', { table, column }),
    )
  }
}

/** Every column the migrations add, by table: a file that has them all needs none of them. */
export const MIGRATED_COLUMNS: ReadonlyArray<readonly [table: string, columns: readonly string[]]> = [
  ['sales', [...SALE_ORDER_NUMBER_COLUMNS, ...zatcaStateColumns('not_required')].map(([column]) => column)],
  ['business_settings', PRICES_INCLUDE_TAX_COLUMNS.map(([column]) => column)],
  ...PROJECT_LINK_COLUMNS.map(([table, columns]) => [table, columns.map(([column]) => column)] as const),
]
