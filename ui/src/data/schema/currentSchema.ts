// Whether a file already holds everything the schema step creates. Every creation is IF NOT EXISTS
// and every migration adds only what is missing, so on such a file they would all change nothing:
// one read tells, where running them costs a start some twenty calls.
import type { SqlDatabase } from '../sqlClient'
import { TABLES } from './tables'
import { DEBT_INDEXES, LATE_INDEXES } from './indexes'
import { DEBT_PAYMENT_TRIGGERS } from './triggers'
import { MIGRATED_COLUMNS } from './migrations'

interface SchemaRow {
  kind: string
  name: string
  detail: string | null
}

const SCHEMA_QUERY = `SELECT type AS kind, name, CASE WHEN type = 'trigger' THEN sql END AS detail
  FROM sqlite_master WHERE type IN ('table', 'index', 'trigger')
  UNION ALL
  SELECT 'column', m.name, c.name FROM sqlite_master m, pragma_table_info(m.name) c
  WHERE m.type = 'table' AND m.name IN (SELECT value FROM json_each(?))`

/**
 * True when every table, index and migrated column exists and each trigger has this build's text
 * (the step replaces a trigger of any other text).
 */
export async function schemaIsCurrent(database: SqlDatabase): Promise<boolean> {
  const migratedTables = [...new Set(MIGRATED_COLUMNS.map(([table]) => table))]
  const rows = await database.select<SchemaRow>(SCHEMA_QUERY, [JSON.stringify(migratedTables)])
  const names = new Set<string>()
  const columns = new Set<string>()
  const triggers = new Map<string, string | null>()
  for (const row of rows) {
    if (row.kind === 'column') columns.add(`${row.name}.${row.detail}`)
    else if (row.kind === 'trigger') triggers.set(row.name, row.detail)
    else names.add(`${row.kind}:${row.name}`)
  }
  const tablesThere = Object.keys(TABLES).every((name) => names.has(`table:${name}`))
  const indexesThere = [...Object.keys(DEBT_INDEXES), ...Object.keys(LATE_INDEXES)].every((name) =>
    names.has(`index:${name}`),
  )
  const columnsThere = MIGRATED_COLUMNS.every(([table, list]) => list.every((column) => columns.has(`${table}.${column}`)))
  const triggersCurrent = Object.entries(DEBT_PAYMENT_TRIGGERS).every(([name, text]) => triggers.get(name) === text)
  return tablesThere && indexesThere && columnsThere && triggersCurrent
}
