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

async function tableExists(database: SqlDatabase, table: string): Promise<boolean> {
  const rows = await database.select(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1",
    [table],
  )
  return rows.length > 0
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
    await database.execute(`ALTER TABLE ${table} ADD COLUMN ${column} ${definition}`, [])
    existing.add(column)
    added(column)
  }
}

/** sales.order_number, the day's order number of a sale. */
export async function addSaleOrderNumberColumn(database: SqlDatabase): Promise<void> {
  await addMissingColumns(database, 'sales', [['order_number', 'INTEGER']], (column) =>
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
export async function addPricesIncludeTaxColumn(database: SqlDatabase): Promise<void> {
  await addMissingColumns(
    database,
    'business_settings',
    [['prices_include_tax', 'INTEGER NOT NULL DEFAULT 1']],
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

/** The project link columns; tables not created yet are left for the next pass. */
export async function addProjectLinkColumns(database: SqlDatabase): Promise<void> {
  for (const [table, columns] of PROJECT_LINK_COLUMNS) {
    if (!(await tableExists(database, table))) continue
    await addMissingColumns(database, table, columns, (column) =>
      console.log('Project link column added:', { table, column }),
    )
  }
}
