// Reads a database's shape in the notation of fixtures/schemaGolden.ts, straight from SQLite.
import type Database from 'better-sqlite3'
import type { GoldenTable } from './fixtures/schemaGolden'

interface ColumnInfo {
  name: string
  type: string
  notnull: number
  dflt_value: string | null
  pk: number
}

interface ForeignKeyInfo {
  table: string
  from: string
  to: string
  on_delete: string
}

export function columnLines(db: Database.Database, table: string): string[] {
  const rows = db.prepare(`PRAGMA table_info(${table})`).all() as ColumnInfo[]
  return rows.map((c) => {
    let line = `${c.name} ${c.type}`
    if (c.notnull) line += ' NOT NULL'
    if (c.dflt_value !== null) line += ` DEFAULT ${c.dflt_value}`
    if (c.pk) line += ` PK${c.pk}`
    return line
  })
}

export function tableShape(db: Database.Database, table: string): GoldenTable {
  const fks = (db.prepare(`PRAGMA foreign_key_list(${table})`).all() as ForeignKeyInfo[])
    .map((f) => `${f.from} -> ${f.table}(${f.to}) ON DELETE ${f.on_delete}`)
  const uniques = (db.prepare(`PRAGMA index_list(${table})`).all() as Array<{ name: string; origin: string }>)
    .filter((i) => i.origin === 'u')
    .map((i) =>
      (db.prepare(`PRAGMA index_info(${i.name})`).all() as Array<{ seqno: number; name: string }>)
        .sort((a, b) => a.seqno - b.seqno)
        .map((c) => c.name)
        .join(', '),
    )
  return { columns: columnLines(db, table), foreignKeys: fks.sort(), uniques: uniques.sort() }
}

export function objectNames(db: Database.Database, type: 'table' | 'index' | 'trigger'): string[] {
  return (
    db
      .prepare("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name")
      .all(type) as Array<{ name: string }>
  ).map((r) => r.name)
}

export function indexShape(db: Database.Database, index: string): string {
  const row = db.prepare("SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index' AND name = ?").get(index) as
    | { tbl_name: string; sql: string | null }
    | undefined
  const columns = (db.prepare(`PRAGMA index_info(${index})`).all() as Array<{ name: string | null }>).map((c) => c.name)
  // An index on expressions names no columns for them: its own text says what it covers.
  if (columns.includes(null) && row?.sql) return `${row.tbl_name}${row.sql.slice(row.sql.indexOf('('))}`
  return `${row?.tbl_name}(${columns.join(', ')})`
}

/** Every row of every table, for "nothing changed" comparisons. */
export function contentDump(db: Database.Database): Record<string, unknown[]> {
  const dump: Record<string, unknown[]> = {}
  for (const table of objectNames(db, 'table')) {
    dump[table] = db.prepare(`SELECT * FROM ${table} ORDER BY rowid`).all()
  }
  return dump
}

export function schemaDump(db: Database.Database): unknown[] {
  return db.prepare("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name").all()
}
