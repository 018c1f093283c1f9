import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { invokeCommand, listenEvent } from '../../src/bridge'
import { SqlDatabase } from '../../src/data/sqlClient'
import { installFakeShell, type FakeShell } from '../support/fakeShell'

let shell: FakeShell
beforeEach(() => {
  shell = installFakeShell()
})
afterEach(() => shell.dispose())

describe('page bridge', () => {
  it('rejects unknown commands with the shell text and resolves null as null', async () => {
    await expect(invokeCommand('no_such')).rejects.toBe('Command no_such not found')
    shell.handle('answers_null', () => null)
    await expect(invokeCommand('answers_null')).resolves.toBeNull()
  })

  it('delivers a call made before the interface exists', async () => {
    const saved = window.__ZELVORA__
    delete window.__ZELVORA__
    shell.handle('echo', (a) => a.v)
    const pending = invokeCommand('echo', { v: 7 })
    setTimeout(() => (window.__ZELVORA__ = saved), 120)
    await expect(pending).resolves.toBe(7)
  })

  it('delivers events to every live subscription until unlisten', async () => {
    const a: unknown[] = []
    const b: unknown[] = []
    const stopA = await listenEvent('softphone://call-ended', (e) => a.push(e.payload))
    await listenEvent('softphone://call-ended', (e) => b.push(e.payload))
    shell.emit('softphone://call-ended', { call_id: 1 })
    await stopA()
    shell.emit('softphone://call-ended', { call_id: 2 })
    expect(a).toEqual([{ call_id: 1 }])
    expect(b).toEqual([{ call_id: 1 }, { call_id: 2 }])
  })
})

describe('SQL plugin stand-in', () => {
  it('runs statements, RETURNING through select, and an atomic batch', async () => {
    const db = await SqlDatabase.load('sqlite:t.db')
    await db.execute('CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL)')
    expect(await db.execute('INSERT INTO t (v) VALUES (?)', ['a'])).toEqual({ rowsAffected: 1, lastInsertId: 1 })
    expect(await db.select('UPDATE t SET v = ? RETURNING v', ['b'])).toEqual([{ v: 'b' }])
    await expect(
      db.batch([{ query: 'INSERT INTO t (v) VALUES (?)', values: ['c'] }, { query: 'INSERT INTO t (v) VALUES (NULL)' }]),
    ).rejects.toMatch(/NOT NULL/)
    expect(await db.select('SELECT count(*) AS n FROM t')).toEqual([{ n: 1 }])
    await db.close()
    await expect(db.select('SELECT 1')).rejects.toMatch(/database is closed/)
  })
})
