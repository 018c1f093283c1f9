// A stand-in for the native shell inside Vitest: the same injected interface the page sees, with
// the SQL plugin over a real SQLite (better-sqlite3) following the native plugin's rules —
// one statement per call, RETURNING through execute and select, booleans bound as 0/1, an atomic
// batch (whose statements may ask for their rows or to change one), "database is closed" after close — and an
// in-process event plugin. Other commands are answered by handlers a test registers, or with the
// shell's "Command X not found".
import Database from 'better-sqlite3'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import type { ShellInterface } from '../../src/bridge/shellInterface'
import { GUARD_CHANGED_NOTHING } from '../../src/data/sqlTypes'

type Handler = (args: Record<string, unknown>) => unknown | Promise<unknown>
type SqlValue = string | number | boolean | null

export interface FakeShell {
  /** The folder the database files live in (a fresh temporary folder). */
  dataDir: string
  /** Answers the named command with `handler` (replacing an earlier one). */
  handle(name: string, handler: Handler): void
  /** The answer the shell gives without a test's handler: a handler that only waits or watches ends with it. */
  usual(name: string, args: Record<string, unknown>): unknown
  /** Every call made, in order (name and arguments). */
  calls: Array<{ name: string; args: Record<string, unknown> }>
  /** Emits a native event to every live subscription. */
  emit(event: string, payload: unknown): void
  /** Direct access to an open database, for assertions (opened if needed). */
  sqlite(url?: string): Database.Database
  /** Closes everything and removes the folder. */
  dispose(): void
}

function bindable(values: unknown): unknown[] {
  if (!Array.isArray(values)) return []
  return values.map((v: SqlValue) => (typeof v === 'boolean' ? (v ? 1 : 0) : v))
}

// The native plugin refuses text after the first statement; better-sqlite3 does too ("The
// supplied SQL string contains more than one statement"), with its own wording.
function prepare(db: Database.Database, query: string): Database.Statement {
  return db.prepare(query)
}

function runStatement(db: Database.Database, query: string, values: unknown) {
  const stmt = prepare(db, query)
  const bound = bindable(values)
  if (stmt.reader) {
    const rows = stmt.all(...bound)
    return { rowsAffected: 0, lastInsertId: null as number | null, rows }
  }
  const info = stmt.run(...bound)
  return { rowsAffected: info.changes, lastInsertId: Number(info.lastInsertRowid), rows: [] }
}

export function installFakeShell(): FakeShell {
  const dataDir = mkdtempSync(join(tmpdir(), 'zelvora-ui-'))
  const open = new Map<string, Database.Database>()
  const handlers = new Map<string, Handler>()
  const callbacks = new Map<number, { fn: (p: unknown) => void; once: boolean }>()
  const listeners = new Map<number, { event: string; handler: number }>()
  let nextCallback = 1
  let nextEvent = 1
  const calls: FakeShell['calls'] = []

  const fileOf = (url: string) => join(dataDir, url.replace(/^sqlite:/, ''))
  const connection = (url: unknown): Database.Database => {
    const db = open.get(String(url))
    if (!db) throw 'database is closed: ' + String(url)
    return db
  }
  const loadDb = (url: string) => {
    if (!open.has(url)) {
      const db = new Database(fileOf(url))
      db.pragma('foreign_keys = ON')
      db.pragma('busy_timeout = 5000')
      open.set(url, db)
    }
    return url
  }

  const sql: Record<string, Handler> = {
    load: (a) => loadDb(String(a.db)),
    execute: (a) => {
      const r = runStatement(connection(a.db), String(a.query), a.values)
      return { rowsAffected: r.rowsAffected, lastInsertId: r.lastInsertId }
    },
    select: (a) => runStatement(connection(a.db), String(a.query), a.values).rows,
    batch: (a) => {
      const db = connection(a.db)
      const list = (a.statements as Array<{ query: string; values?: unknown; rows?: boolean; mustChange?: boolean }>) ?? []
      return db.transaction(() =>
        list.map((s) => {
          const r = runStatement(db, s.query, s.values)
          if (s.mustChange && !s.rows && r.rowsAffected === 0) throw GUARD_CHANGED_NOTHING
          return s.rows ? r.rows : { rowsAffected: r.rowsAffected, lastInsertId: r.lastInsertId }
        }),
      )()
    },
    close: (a) => {
      for (const [url, db] of open) {
        if (a.db === undefined || a.db === null || a.db === url) {
          db.close()
          open.delete(url)
        }
      }
      return null
    },
  }

  const event: Record<string, Handler> = {
    listen: (a) => {
      const id = nextEvent++
      listeners.set(id, { event: String(a.event), handler: Number(a.handler) })
      return id
    },
    unlisten: (a) => {
      listeners.delete(Number(a.eventId))
      return null
    },
  }

  const wrapError = (e: unknown): string =>
    typeof e === 'string' ? e : e instanceof Error ? e.message : String(e)

  const usual = (cmd: string, args: Record<string, unknown>): unknown => {
    const m = /^plugin:([^|]+)\|(.+)$/.exec(cmd)
    if (m) {
      const family = m[1] === 'sql' ? sql : m[1] === 'event' ? event : undefined
      if (!family) throw `plugin ${m[1]} not found`
      const fn = family[m[2]]
      if (!fn) throw `Command ${cmd} not found`
      return fn(args)
    }
    throw `Command ${cmd} not found`
  }

  const shell: ShellInterface = {
    platform: 'linux',
    serverApiBase: 'https://api.zelvora.sa',
    async invoke(cmd, args) {
      calls.push({ name: cmd, args })
      try {
        const own = handlers.get(cmd)
        return own ? await own(args) : usual(cmd, args)
      } catch (e) {
        throw wrapError(e)
      }
    },
    transformCallback(fn, once) {
      const id = nextCallback++
      callbacks.set(id, { fn, once })
      return id
    },
    unregisterCallback(id) {
      callbacks.delete(id)
    },
  }
  window.__ZELVORA__ = shell

  return {
    dataDir,
    calls,
    handle: (name, handler) => handlers.set(name, handler),
    usual,
    emit(name, payload) {
      for (const [id, l] of listeners) {
        if (l.event !== name) continue
        const cb = callbacks.get(l.handler)
        if (!cb) continue
        if (cb.once) callbacks.delete(l.handler)
        cb.fn({ event: name, id, payload })
      }
    },
    sqlite: (url = 'sqlite:zelvora_pos_offline_v2.db') => {
      loadDb(url)
      return open.get(url)!
    },
    dispose() {
      for (const db of open.values()) db.close()
      open.clear()
      delete window.__ZELVORA__
      rmSync(dataDir, { recursive: true, force: true })
    },
  }
}
