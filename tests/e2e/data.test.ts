// The start-up schema step in the real program: a fresh data folder gets the whole schema before
// anything mounts, and a second start on the same folder adds nothing.
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, expect, test } from 'vitest'
import { startApp, type App } from './support/app'
import { DATABASE_URL } from '../../ui/src/data/database'
import { GOLDEN_INDEXES } from '../../ui/tests/data/fixtures/schemaGolden'

const dataDir = mkdtempSync(join(tmpdir(), 'zelvora-e2e-data-'))
afterAll(() => rmSync(dataDir, { recursive: true, force: true }))

const DB = DATABASE_URL
const OBJECTS = `SELECT type, count(*) AS n FROM sqlite_master
  WHERE name NOT LIKE 'sqlite_%' GROUP BY type ORDER BY type`

async function started(): Promise<App> {
  const app = await startApp({ dataDir })
  await app.page.waitForFunction(() => document.querySelector('#app')?.children.length)
  return app
}

async function schemaAndCounters(app: App) {
  return {
    objects: await app.invoke('plugin:sql|select', { db: DB, query: OBJECTS, values: [] }),
    counters: await app.invoke('plugin:sql|select', {
      db: DB,
      query: 'SELECT document_type, next_number FROM document_sequences ORDER BY document_type',
      values: [],
    }),
  }
}

test('a fresh folder gets every table, trigger and index; a restart changes nothing', async () => {
  const first = await started()
  let before
  try {
    expect(first.consoleLines).toContain('log: SQLite database initialized')
    before = await schemaAndCounters(first)
    expect(before.objects).toEqual([
      { type: 'index', n: expect.any(Number) },
      { type: 'table', n: 43 },
      { type: 'trigger', n: 2 },
    ])
    const indexes = await first.invoke<Array<{ name: string }>>('plugin:sql|select', {
      db: DB,
      query: "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name",
      values: [],
    })
    expect(indexes.map((row) => row.name)).toEqual(Object.keys(GOLDEN_INDEXES).sort())
  } finally {
    await first.stop()
  }

  const second = await started()
  try {
    expect(second.consoleLines).toContain('log: SQLite database initialized')
    expect(second.consoleLines.filter((l) => l.includes('created'))).toEqual([])
    expect(await schemaAndCounters(second)).toEqual(before)
  } finally {
    await second.stop()
  }
})
