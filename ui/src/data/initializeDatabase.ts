// The start-up schema step: brings any file, new or written by an older build, to the current
// schema. Every statement is idempotent, so a step cut short (locked file, full disk) is simply
// run again from the top at the next start. Each group of statements is one batch: one call and,
// on a new file, one commit, where a statement each would cost a start a call and a commit apiece.
// On a file that holds the whole schema already only the seeds run: the rest would change nothing.
import { getDatabase } from './database'
import type { SqlDatabase } from './sqlClient'
import { TABLES, type TableName } from './schema/tables'
import { DEBT_INDEXES, LATE_INDEXES, createIndexStatements } from './schema/indexes'
import { DEBT_PAYMENT_TRIGGER_REPLACEMENTS } from './schema/triggers'
import {
  addPricesIncludeTaxColumn,
  addProjectLinkColumns,
  addSaleOrderNumberColumn,
  addSaleZatcaColumns,
} from './schema/migrations'
import { seedDatabase } from './schema/seeds'
import { schemaIsCurrent } from './schema/currentSchema'

async function run(database: SqlDatabase, statements: readonly string[]): Promise<void> {
  await database.batch(statements.map((query) => ({ query, values: [] })))
}

function tables(...names: TableName[]): string[] {
  return names.map((name) => TABLES[name])
}

// Every table, column, trigger and the first two indexes, in the order a file of any age needs.
async function createSchema(database: SqlDatabase): Promise<void> {
  await run(database, tables(
    'app_settings', 'auth_session', 'local_users', 'categories', 'warehouses', 'customers',
    'units', 'products', 'product_warehouses', 'sales',
  ))
  await addSaleOrderNumberColumn(database)
  await addSaleZatcaColumns(database)

  await run(database, tables('debts', 'debt_payments'))
  await run(database, createIndexStatements(DEBT_INDEXES))
  await run(database, tables('held_orders', 'sale_items'))
  await addProjectLinkColumns(database)

  await run(database, tables(
    'kitchen_stations', 'kitchen_category_stations', 'kitchen_orders', 'kitchen_order_items',
    'projects', 'project_items', 'project_certificates', 'project_certificate_items',
    'project_payments', 'project_subcontracts', 'subcontractor_certificates', 'project_documents',
    'suppliers', 'purchases', 'purchase_items', 'expenses',
  ))
  // Second pass: purchases, purchase_items and expenses exist only now on a new file.
  await addProjectLinkColumns(database)

  await run(database, tables(
    'sale_returns', 'sale_return_items', 'credit_notes', 'debit_notes', 'debit_note_items',
    'shifts', 'cash_movements', 'sale_payments', 'taxes',
  ))
  for (const statements of DEBT_PAYMENT_TRIGGER_REPLACEMENTS) {
    await database.batch(statements.map((query) => ({ query, values: [] })))
  }
  await run(database, tables('document_sequences', 'business_settings'))
  await addPricesIncludeTaxColumn(database)
  await run(database, tables('backup_history', 'audit_logs'))
}

/**
 * Creates every missing table, trigger and index, adds the columns older files lack, and writes
 * the seed rows (on every start). Rejects with the first failing statement's error text; the
 * groups before the failing one stay.
 */
export async function initializeDatabase(): Promise<void> {
  const database = await getDatabase()
  const current = await schemaIsCurrent(database)
  if (!current) await createSchema(database)
  await seedDatabase(database)
  if (!current) await run(database, createIndexStatements(LATE_INDEXES))
  console.log('SQLite database initialized')
}
