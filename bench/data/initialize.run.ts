// Times the start-up schema step through the real loopback bridge: on an empty file, then on a
// file already up to date (every later start), empty and then holding a shop's 20,000 products
// with their stock rows, and counts its bridge calls and statements. Printed, not asserted.
import { afterAll, beforeAll, test } from 'vitest'
import { initializeDatabase, writeAllOrNothing, sqlStatement } from '../../ui/src/data'
import { getDatabase, resetDatabaseHandleForTests } from '../../ui/src/data/database'
import { installFakeShell } from '../../ui/tests/support/fakeShell'
import { countCalls, type CallCounts } from '../support/callCounter'
import { startLoopbackShell, type BenchShell } from '../support/loopbackShell'

const RESTARTS = 20
const PRODUCTS = 20_000

let shell: BenchShell
let counts: CallCounts

beforeAll(async () => {
  Object.assign(globalThis, { window: globalThis })
  const binary = process.env.ZELVORA_BIN
  if (binary) {
    shell = await startLoopbackShell(binary)
  } else {
    const fake = installFakeShell()
    shell = { label: 'in-process fake shell (no bridge)', stop: async () => fake.dispose() }
  }
  counts = countCalls(window.__ZELVORA__!)
  console.info(`measuring through: ${shell.label}`)
  resetDatabaseHandleForTests()
  await getDatabase()
})

afterAll(async () => {
  await shell?.stop()
})

interface Start {
  ms: number
  calls: number
  statements: number
}

async function timedStart(): Promise<Start> {
  const before = { ...counts }
  const start = performance.now()
  await initializeDatabase()
  return { ms: performance.now() - start, calls: counts.calls - before.calls, statements: counts.statements - before.statements }
}

async function restarts(label: string): Promise<void> {
  const again: Start[] = []
  for (let i = 0; i < RESTARTS; i++) again.push(await timedStart())
  const ms = again.map((r) => r.ms).sort((a, b) => a - b)
  const last = again[RESTARTS - 1]
  console.info(
    `${label}: median ${ms[Math.floor(RESTARTS / 2)].toFixed(1)} ms, max ${ms[RESTARTS - 1].toFixed(1)} ms over ` +
      `${RESTARTS} starts, ${last.calls} bridge calls, ${last.statements} statements`,
  )
}

async function seedProducts(): Promise<void> {
  const at = new Date().toISOString()
  for (let first = 1; first <= PRODUCTS; first += 1_000) {
    const statements = []
    for (let id = first; id < first + 1_000; id++) {
      const payload = JSON.stringify({ id, name: `Product ${id}`, warehouse_id: 1, stock: 10 })
      statements.push(
        sqlStatement('INSERT INTO products (id, name, code, price, payload, updated_at) VALUES (?, ?, ?, 5, ?, ?)',
          [id, `Product ${id}`, `P${id}`, payload, at]),
        sqlStatement(`INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
          VALUES (?, 1, 10, ?, ?)`, [id, at, at]),
      )
    }
    await writeAllOrNothing(statements)
  }
}

test('initializeDatabase on an empty file and on an up-to-date file', async () => {
  const quiet = console.log
  console.log = () => {}
  try {
    const first = await timedStart()
    console.info(`empty file: ${first.ms.toFixed(1)} ms, ${first.calls} bridge calls, ${first.statements} statements`)
    await restarts('up-to-date file')
    await seedProducts()
    await restarts(`up-to-date file with ${PRODUCTS} products`)
  } finally {
    console.log = quiet
  }
})
