// Older databases lack the two project link columns of sales; sale creation adds them on first use.
import type { SqlDatabase } from '../data/sqlClient'

const PROJECT_LINK_COLUMNS = [
  { table: 'sales', column: 'project_id', add: 'ALTER TABLE sales ADD COLUMN project_id TEXT' },
  {
    table: 'sale_items',
    column: 'project_item_id',
    add: 'ALTER TABLE sale_items ADD COLUMN project_item_id TEXT',
  },
] as const

// Handles whose two tables are known to hold the columns: the page never drops them, so a sale
// need not ask again for the life of the handle.
const complete = new WeakSet<SqlDatabase>()

/**
 * Adds sales.project_id and sale_items.project_item_id (TEXT) where the table exists without
 * them; a missing table is skipped. One read answers both tables. Fails with the SQL error.
 */
export async function ensureSaleProjectColumns(database: SqlDatabase): Promise<void> {
  if (complete.has(database)) return
  const found = await database.select<{ table_name: string; has_column: number }>(
    `SELECT m.name AS table_name,
            EXISTS (SELECT 1 FROM pragma_table_info(m.name) c
                    WHERE c.name = CASE m.name WHEN 'sales' THEN 'project_id'
                                               ELSE 'project_item_id' END) AS has_column
     FROM sqlite_master m WHERE m.type = 'table' AND m.name IN ('sales', 'sale_items')`,
  )
  for (const link of PROJECT_LINK_COLUMNS) {
    const table = found.find((row) => row.table_name === link.table)
    if (!table || Number(table.has_column) === 1) continue
    await database.execute(link.add)
    console.log('Sale project link column added:', { table: link.table, column: link.column })
  }
  if (found.length === PROJECT_LINK_COLUMNS.length) complete.add(database)
}
