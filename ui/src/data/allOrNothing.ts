// One document's rows (a sale with its lines and stock, a return with its credit note, a purchase
// with its lines) are stored together or not at all, through the SQL plugin's atomic batch.
// Draw the document number before building the batch: a refused document keeps its gap.
import { getDatabase } from './database'
import type { BatchStatement, ExecuteResult } from './sqlTypes'

export type { BatchStatement, ExecuteResult } from './sqlTypes'

/** One statement of a batch, values bound through `?` placeholders. */
export function sqlStatement(query: string, values: BatchStatement['values'] = []): BatchStatement {
  return { query, values }
}

/**
 * Runs every statement in one transaction and answers their results in order.
 * Fails with the first statement's error text (the plugin's, SQLite's message inside, a trigger's
 * own text included); then nothing of the batch is stored. An empty list stores nothing.
 */
export async function writeAllOrNothing(statements: BatchStatement[]): Promise<ExecuteResult[]> {
  if (statements.length === 0) return []
  const db = await getDatabase()
  return db.batch(statements)
}
