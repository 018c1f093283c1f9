// The start-up schema step: brings any file, new or written by an older build, to the current
// schema. Every statement is idempotent, so a step cut short (locked file, full disk) is simply
// run again from the top at the next start. The statements go in batches (schema/schemaBatch.ts):
// one call and one commit up to each read whose answer decides what follows, where a statement
// each would cost a start a call and a commit apiece. On a file that holds the whole schema already
// only the seeds run, in one read and one write: the rest would change nothing.
import { getDatabase } from './database'
import type { SqlDatabase } from './sqlClient'
import { TABLES, type TableName } from './schema/tables'
import { DEBT_INDEXES, LATE_INDEXES, createIndexStatements } from './schema/indexes'
import { DEBT_PAYMENT_TRIGGER_REPLACEMENTS } from './schema/triggers'
import {
  PROJECT_LINK_TABLES,
  columnsRead,
  pricesIncludeTaxAdditions,
  projectLinkAdditions,
  saleColumnAdditions,
  tableColumns,
  type TableColumns,
} from './schema/migrations'
import { seedReads, seedWrites } from './schema/seeds'
import { schemaIsCurrent } from './schema/currentSchema'
import { SchemaBatch, rowsOf } from './schema/schemaBatch'

function tables(...names: TableName[]): string[] {
  return names.map((name) => TABLES[name])
}

// What has been gathered, then the columns of `names` as they stand after it.
async function columnsAfter(batch: SchemaBatch, names: readonly string[]): Promise<TableColumns> {
  const [rows] = await batch.read([columnsRead(names)])
  return tableColumns(rowsOf(rows))
}

// Every table, column, trigger and index, and the seeds in their place, in the order a file of
// any age needs.
async function createSchemaAndSeed(database: SqlDatabase): Promise<void> {
  const batch = new SchemaBatch(database)
  batch.add(tables(
    'app_settings', 'auth_session', 'local_users', 'categories', 'warehouses', 'customers',
    'units', 'products', 'product_warehouses', 'sales',
  ))
  batch.write(saleColumnAdditions(await columnsAfter(batch, ['sales'])))

  batch.add(tables('debts', 'debt_payments'))
  batch.add(createIndexStatements(DEBT_INDEXES))
  batch.add(tables('held_orders', 'sale_items'))
  batch.write(projectLinkAdditions(await columnsAfter(batch, PROJECT_LINK_TABLES)))

  batch.add(tables(
    'kitchen_stations', 'kitchen_category_stations', 'kitchen_orders', 'kitchen_order_items',
    'projects', 'project_items', 'project_certificates', 'project_certificate_items',
    'project_payments', 'project_subcontracts', 'subcontractor_certificates', 'project_documents',
    'suppliers', 'purchases', 'purchase_items', 'expenses',
  ))
  // Second pass: purchases, purchase_items and expenses exist only now on a new file.
  batch.write(projectLinkAdditions(await columnsAfter(batch, PROJECT_LINK_TABLES)))

  batch.add(tables(
    'sale_returns', 'sale_return_items', 'credit_notes', 'debit_notes', 'debit_note_items',
    'shifts', 'cash_movements', 'sale_payments', 'taxes',
  ))
  batch.add(DEBT_PAYMENT_TRIGGER_REPLACEMENTS.flat())
  batch.add(tables('document_sequences', 'business_settings'))
  batch.write(pricesIncludeTaxAdditions(await columnsAfter(batch, ['business_settings'])))
  batch.add(tables('backup_history', 'audit_logs'))

  batch.write(seedWrites(await batch.read(seedReads())))
  batch.add(createIndexStatements(LATE_INDEXES))
  await batch.finish()
}

async function seed(database: SqlDatabase): Promise<void> {
  const batch = new SchemaBatch(database)
  batch.write(seedWrites(await batch.read(seedReads())))
  await batch.finish()
}

/**
 * Creates every missing table, trigger and index, adds the columns older files lack, and writes
 * the seed rows (on every start). Rejects with the first failing statement's error text; the
 * batches before the failing one stay.
 */
export async function initializeDatabase(): Promise<void> {
  const database = await getDatabase()
  if (await schemaIsCurrent(database)) await seed(database)
  else await createSchemaAndSeed(database)
  console.log('SQLite database initialized')
}
