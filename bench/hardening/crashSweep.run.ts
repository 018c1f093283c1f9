// Crash sweep: the program is killed (SIGKILL) at a random moment while callers stream
// all-or-nothing batches, and while it restores a backup; each time it is started again on the
// same data folder, which must pass `PRAGMA integrity_check` and hold every batch whole or not
// at all (and every batch that was answered), or the database from before the restore or the
// restored one, whole. Prints the figures of CRASH_TRIALS trials of each (default 20).
//   bench/page.sh hardening        (ZELVORA_BIN, default build/zelvora-pos)
import { mkdtempSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, expect, test } from 'vitest'
import { startServe, value, type ServeProcess } from '../support/serveProcess'

const binary = process.env.ZELVORA_BIN ?? ''
const TRIALS = Number(process.env.CRASH_TRIALS ?? 20)
const DB = 'sqlite:zelvora_pos_offline_v2.db'
const LINES = 8 // rows per batch
const CALLERS = 4
const ARCHIVE_ROWS = 200_000 // a restore long enough to be killed in the middle of

const folders: string[] = []
afterAll(() => {
  for (const folder of folders) rmSync(folder, { recursive: true, force: true })
})

function freshFolder(): { root: string; data: string; env: Record<string, string> } {
  const root = mkdtempSync(join(tmpdir(), 'zelvora-crash-'))
  folders.push(root)
  // No download folder is named under this home: archives go to the data folder's "backups".
  return { root, data: join(root, 'data'), env: { HOME: root, XDG_CONFIG_HOME: join(root, 'config') } }
}

// A fixed-seed generator, so that a run can be repeated.
function seededRandom(seed: number): () => number {
  let s = seed >>> 0
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0
    return s / 2 ** 32
  }
}
const random = seededRandom(Number(process.env.CRASH_SEED ?? 24))
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms))

async function select<T>(serve: ServeProcess, query: string): Promise<T[]> {
  return value<T[]>(serve.call('plugin:sql|select', { db: DB, query, values: [] }))
}

async function integrity(serve: ServeProcess): Promise<string> {
  const rows = await select<{ integrity_check: string }>(serve, 'PRAGMA integrity_check')
  return rows.map((r) => r.integrity_check).join('; ')
}

function batchOf(id: number) {
  return Array.from({ length: LINES }, (_, line) => ({
    query: 'INSERT INTO sweep_lines (batch, line, body) VALUES (?, ?, ?)',
    values: [id, line, `batch ${id} line ${line} `.repeat(8)],
  }))
}

test.skipIf(!binary)('killed while batches stream, every batch is whole or absent', async () => {
  const { data, env } = freshFolder()
  let next = 0
  let answered = 0
  let stored = 0
  let partial = 0
  let lost = 0
  const damaged: string[] = []
  let firstStart = true
  for (let trial = 0; trial < TRIALS; ++trial) {
    const serve = await startServe(binary, data, env)
    await value(serve.call('plugin:sql|load', { db: DB }))
    if (firstStart) {
      await value(serve.call('plugin:sql|execute', {
        db: DB,
        query: 'CREATE TABLE sweep_lines (batch INTEGER NOT NULL, line INTEGER NOT NULL, body TEXT NOT NULL, PRIMARY KEY (batch, line))',
        values: [],
      }))
      firstStart = false
    }
    const acknowledged: number[] = []
    let killed = false
    const stream = async () => {
      while (!killed) {
        const id = next++
        try {
          const answer = await serve.call('plugin:sql|batch', { db: DB, statements: batchOf(id) })
          if (answer.ok) acknowledged.push(id)
        } catch {
          return // the connection died with the program
        }
      }
    }
    const callers = Array.from({ length: CALLERS }, stream)
    await sleep(200 + random() * 1800)
    killed = true
    await serve.kill()
    await Promise.all(callers)
    answered += acknowledged.length

    const after = await startServe(binary, data, env)
    await value(after.call('plugin:sql|load', { db: DB }))
    const check = await integrity(after)
    if (check !== 'ok') damaged.push(`trial ${trial}: ${check}`)
    const counts = await select<{ batch: number; n: number }>(after, 'SELECT batch, count(*) AS n FROM sweep_lines GROUP BY batch')
    const present = new Map(counts.map((c) => [c.batch, c.n]))
    partial = counts.filter((c) => c.n !== LINES).length
    stored = counts.length
    lost += acknowledged.filter((id) => present.get(id) !== LINES).length
    await after.stop()
    expect(partial, `partial batches after trial ${trial}`).toBe(0)
  }
  console.log(
    `batch stream, ${TRIALS} kills: ${answered} batches answered, ${stored} stored (of ${LINES} rows each), ` +
      `${partial} partial, ${lost} answered but missing, integrity: ${damaged.length ? damaged.join(' | ') : 'ok every time'}`,
  )
  expect(damaged).toEqual([])
  expect(lost).toBe(0)
}, 1_800_000)

test.skipIf(!binary)('killed while restoring, the database is the old one or the restored one, never damaged', async () => {
  const { data, env } = freshFolder()
  // The archive: a database of ARCHIVE_ROWS rows, saved by the program's own backup.
  const maker = await startServe(binary, data, env)
  await value(maker.call('plugin:sql|load', { db: DB }))
  await value(maker.call('plugin:sql|execute', { db: DB, query: 'CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)', values: [] }))
  await value(maker.call('plugin:sql|execute', {
    db: DB,
    query: `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ARCHIVE_ROWS}) INSERT INTO notes (body) SELECT hex(randomblob(64)) FROM n`,
    values: [],
  }))
  await value(maker.call('plugin:sql|close', { db: DB }))
  const manifestJson = JSON.stringify({ app: 'ZELVORA POS', edition: 'offline', version: 1, database: 'zelvora_pos_offline_v2.db' })
  const archive = await value<{ file_path: string; size_bytes: number }>(
    maker.call('create_offline_backup', { fileName: 'sweep.zip', manifestJson }),
  )
  // How long one whole restore takes: the kills fall inside it.
  const started = performance.now()
  await value(maker.call('restore_offline_backup', { backupPath: archive.file_path }))
  const restoreMs = performance.now() - started
  await maker.stop()

  let completed = 0
  let old = 0
  let restored = 0
  const damaged: string[] = []
  let leftovers = 0
  for (let trial = 0; trial < TRIALS; ++trial) {
    // The live database before this restore: one row in `trial` says which.
    const before = await startServe(binary, data, env)
    await value(before.call('plugin:sql|load', { db: DB }))
    await value(before.call('plugin:sql|execute', { db: DB, query: 'CREATE TABLE IF NOT EXISTS trial (n INTEGER)', values: [] }))
    await value(before.call('plugin:sql|execute', { db: DB, query: 'DELETE FROM trial', values: [] }))
    await value(before.call('plugin:sql|execute', { db: DB, query: 'INSERT INTO trial VALUES (?)', values: [trial] }))
    await value(before.call('plugin:sql|close', { db: DB }))
    const restore = before.call('restore_offline_backup', { backupPath: archive.file_path }).then(
      (a) => a.ok,
      () => false,
    )
    await sleep(random() * restoreMs * 1.1)
    await before.kill()
    if (await restore) ++completed
    leftovers += readdirSync(data).filter((name) => name.includes('restore_temp')).length

    const after = await startServe(binary, data, env)
    await value(after.call('plugin:sql|load', { db: DB }))
    const check = await integrity(after)
    if (check !== 'ok') damaged.push(`trial ${trial}: ${check}`)
    const notes = await select<{ n: number }>(after, 'SELECT count(*) AS n FROM notes')
    const marker = await select<{ name: string }>(after, "SELECT name FROM sqlite_schema WHERE name = 'trial'")
    const which = marker.length ? await select<{ n: number }>(after, 'SELECT n FROM trial') : []
    if (which.length === 1 && which[0].n === trial) ++old
    else if (!marker.length && notes[0].n === ARCHIVE_ROWS) ++restored
    else damaged.push(`trial ${trial}: neither database (${JSON.stringify({ notes, which })})`)
    await after.stop()
  }
  // What killed restores left behind goes at the next one.
  const last = await startServe(binary, data, env)
  await value(last.call('restore_offline_backup', { backupPath: archive.file_path }))
  await last.stop()
  const remaining = [...readdirSync(data), ...readdirSync(join(data, 'backups'))].filter(
    (name) => name.includes('restore_temp') || name.includes('.partial-'),
  )
  console.log(
    `restore of a ${(archive.size_bytes / 1e6).toFixed(1)} MB archive (${restoreMs.toFixed(0)} ms whole), ${TRIALS} kills: ` +
      `${completed} answered before the kill, ${old} left the old database, ${restored} the restored one, ` +
      `${damaged.length} damaged; temporary files left by kills: ${leftovers}, after the next restore: ${remaining.length}`,
  )
  expect(damaged).toEqual([])
  expect(remaining).toEqual([])
}, 1_800_000)
