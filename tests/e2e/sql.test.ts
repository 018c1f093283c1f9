// The SQL plugin as the page reaches it: the real binary, a fresh data folder, calls from Chromium.
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startApp, type App } from './support/app'

let app: App
beforeAll(async () => {
  app = await startApp()
})
afterAll(() => app?.stop())

// A database of the test's own, beside the one the page opens at start.
const db = 'sqlite:sql_e2e.db'
const execute = (query: string, values: unknown[] = []) => app.invoke('plugin:sql|execute', { db, query, values })
const select = (query: string, values: unknown[] = []) => app.invoke('plugin:sql|select', { db, query, values })

describe('SQL from the page', () => {
  it("serves the page's own start-up: its database holds the schema", async () => {
    const own = 'sqlite:zelvora_pos_offline_v2.db'
    await app.page.waitForFunction(() => document.querySelector('#app')?.children.length)
    expect(existsSync(join(app.dataDir, 'zelvora_pos_offline_v2.db'))).toBe(true)
    const tables = await app.invoke<Array<{ name: string }>>('plugin:sql|select', {
      db: own,
      query: "SELECT name FROM sqlite_schema WHERE type = 'table' AND name IN ('app_settings', 'sales')",
      values: [],
    })
    expect(tables.map((t) => t.name).sort()).toEqual(['app_settings', 'sales'])
  })

  it('opens the database in the data folder and applies the connection settings', async () => {
    expect(await app.invoke('plugin:sql|load', { db })).toBe(db)
    expect(existsSync(join(app.dataDir, 'sql_e2e.db'))).toBe(true)
    for (const pragma of ['PRAGMA foreign_keys = ON', 'PRAGMA journal_mode = WAL', 'PRAGMA busy_timeout = 5000']) {
      expect(await execute(pragma)).toEqual({ rowsAffected: 0, lastInsertId: null })
    }
    expect(await select('PRAGMA journal_mode')).toEqual([{ journal_mode: 'wal' }])
    await expect(app.invoke('plugin:sql|load', { db: 'sqlite:../outside.db' })).rejects.toBe(
      'the database sqlite:../outside.db must name a file inside the data folder',
    )
  })

  it('writes, reads back with RETURNING, and keeps a trigger text unchanged', async () => {
    await execute('CREATE TABLE document_sequences (name TEXT PRIMARY KEY, next_number INTEGER NOT NULL)')
    await execute(
      'CREATE TABLE debts (id INTEGER PRIMARY KEY, amount REAL NOT NULL, paid INTEGER NOT NULL DEFAULT 0)',
    )
    await execute(
      "CREATE TRIGGER debts_amount BEFORE INSERT ON debts WHEN NEW.amount <= 0 BEGIN SELECT RAISE(ABORT, 'المبلغ يجب أن يكون أكبر من صفر'); END",
    )
    expect(await execute('INSERT INTO document_sequences (name, next_number) VALUES (?, ?)', ['sale', 1])).toEqual({
      rowsAffected: 1,
      lastInsertId: 1,
    })
    const drawn = await select(
      'UPDATE document_sequences SET next_number = next_number + 1 WHERE name = ? RETURNING next_number - 1 AS number',
      ['sale'],
    )
    expect(drawn).toEqual([{ number: 1 }])
    expect(await execute('INSERT INTO debts (amount, paid) VALUES (?, ?)', [12.5, true])).toEqual({
      rowsAffected: 1,
      lastInsertId: 1,
    })
    expect(await select('SELECT amount, paid FROM debts')).toEqual([{ amount: 12.5, paid: 1 }])
    await expect(execute('INSERT INTO debts (amount) VALUES (?)', [0])).rejects.toBe('المبلغ يجب أن يكون أكبر من صفر')
    await expect(execute('DELETE FROM debts; DROP TABLE debts')).rejects.toBe(
      'only one statement per call: the query holds text after its first statement',
    )
    expect(await select('SELECT count(*) AS n FROM debts')).toEqual([{ n: 1 }])
  })

  it('answers a blob as its byte values', async () => {
    expect(await select("SELECT X'00FF10' AS b, X'' AS none")).toEqual([{ b: [0, 255, 16], none: [] }])
  })

  it('stores a batch whole or not at all', async () => {
    const insert = (amount: number) => ({ query: 'INSERT INTO debts (amount) VALUES (?)', values: [amount] })
    expect(await app.invoke('plugin:sql|batch', { db, statements: [insert(1), insert(2)] })).toEqual([
      { rowsAffected: 1, lastInsertId: 2 },
      { rowsAffected: 1, lastInsertId: 3 },
    ])
    await expect(app.invoke('plugin:sql|batch', { db, statements: [insert(4), insert(-1), insert(5)] })).rejects.toBe(
      'المبلغ يجب أن يكون أكبر من صفر',
    )
    expect(await select('SELECT amount FROM debts ORDER BY id')).toEqual([{ amount: 12.5 }, { amount: 1 }, { amount: 2 }])
  })

  it('fails every query after close, until the page loads the database again', async () => {
    expect(await app.invoke('plugin:sql|close', {})).toBeNull()
    await expect(select('SELECT 1')).rejects.toBe('database is closed: ' + db)
    expect(await app.invoke('plugin:sql|load', { db })).toBe(db)
    expect(await select('SELECT count(*) AS n FROM debts')).toEqual([{ n: 3 }])
  })
})
