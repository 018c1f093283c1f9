// A start on a file that holds the whole schema skips the creations; a file that lacks any piece of
// it takes the whole step again and ends exactly as a new file does.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import type Database from 'better-sqlite3'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { initializeDatabase } from '../../src/data/initializeDatabase'
import { DEBT_PAYMENT_TRIGGERS } from '../../src/data/schema/triggers'
import { columnLines, contentDump, schemaDump } from './schemaInspection'

let env: FreshDatabase
beforeEach(async () => {
  env = await freshDatabase()
})
afterEach(() => env.shell.dispose())

function statementsSent(calls: FreshDatabase['shell']['calls']): string[] {
  return calls.flatMap(({ args }) => {
    if (typeof args.query === 'string') return [args.query]
    const list = Array.isArray(args.statements) ? (args.statements as Array<{ query: string }>) : []
    return list.map((s) => s.query)
  })
}

// The schema as the step leaves it: a column added back by ALTER TABLE comes last, so a table is
// compared by its set of columns.
function shapeOf(db: Database.Database): unknown[] {
  return (schemaDump(db) as Array<{ type: string; name: string; sql: string | null }>).map((row) =>
    row.type === 'table' ? { ...row, sql: columnLines(db, row.name).sort() } : row,
  )
}

describe('a file that holds the whole schema', () => {
  test('gets one read of its schema and the seeds: nothing created, altered or dropped', async () => {
    env.shell.calls.length = 0
    const db = env.shell.sqlite()
    db.prepare('DELETE FROM warehouses').run()
    await initializeDatabase()
    expect(env.shell.calls.map((c) => c.name)).toEqual(['plugin:sql|select', 'plugin:sql|batch', 'plugin:sql|batch'])
    expect(statementsSent(env.shell.calls).filter((q) => /^\s*(CREATE|ALTER|DROP)\b/i.test(q))).toEqual([])
    expect(db.prepare('SELECT id, name FROM warehouses').all()).toEqual([{ id: 1, name: 'المستودع الرئيسي' }])
  })
})

describe('a file that lacks one piece of the schema', () => {
  const olderTrigger = `CREATE TRIGGER trg_debt_payments_after_insert AFTER INSERT ON debt_payments
    BEGIN UPDATE debts SET paid_amount = paid_amount + NEW.amount WHERE id = NEW.debt_id; END`
  test.each([
    ['a table', ['DROP TABLE audit_logs']],
    ['an early index', ['DROP INDEX idx_debt_payments_debt_id']],
    ['a late index', ['DROP INDEX idx_local_users_username']],
    ['a trigger', ['DROP TRIGGER trg_debt_payments_validate_insert']],
    ['the current text of a trigger', ['DROP TRIGGER trg_debt_payments_after_insert', olderTrigger]],
    ['a reporting column of sales', ['ALTER TABLE sales DROP COLUMN zatca_last_error']],
    ['a link column', ['DROP INDEX idx_expenses_project_item_id', 'ALTER TABLE expenses DROP COLUMN project_item_id']],
    ['prices_include_tax', ['ALTER TABLE business_settings DROP COLUMN prices_include_tax']],
  ])('%s: the whole step runs and the file ends as a new one', async (_what, changes) => {
    const db = env.shell.sqlite()
    const schema = shapeOf(db)
    const rows = contentDump(db)
    for (const change of changes) db.exec(change)
    await initializeDatabase()
    expect(shapeOf(db)).toEqual(schema)
    expect(contentDump(db)).toEqual(rows)
  })

  test('each trigger is stored with the very text the step compares', () => {
    const stored = env.shell
      .sqlite()
      .prepare("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")
      .all() as Array<{ name: string; sql: string }>
    expect(Object.fromEntries(stored.map((t) => [t.name, t.sql]))).toEqual(DEBT_PAYMENT_TRIGGERS)
  })
})
