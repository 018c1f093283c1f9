// Times the start-up schema step through the real loopback bridge: on an empty file, then on a
// file already up to date (every later start), and counts its statements. Printed, not asserted.
import { afterAll, beforeAll, test } from 'vitest'
import { initializeDatabase } from '../../ui/src/data'
import { getDatabase, resetDatabaseHandleForTests } from '../../ui/src/data/database'
import { installFakeShell } from '../../ui/tests/support/fakeShell'
import { countCalls, type CallCounts } from '../support/callCounter'
import { startLoopbackShell, type BenchShell } from '../support/loopbackShell'

const RESTARTS = 20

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

async function timedStart(): Promise<{ ms: number; statements: number }> {
  const before = counts.statements
  const start = performance.now()
  await initializeDatabase()
  return { ms: performance.now() - start, statements: counts.statements - before }
}

test('initializeDatabase on an empty file and on an up-to-date file', async () => {
  const quiet = console.log
  console.log = () => {}
  try {
    const first = await timedStart()
    const again: number[] = []
    let statements = 0
    for (let i = 0; i < RESTARTS; i++) {
      const run = await timedStart()
      again.push(run.ms)
      statements = run.statements
    }
    again.sort((a, b) => a - b)
    console.info(`empty file: ${first.ms.toFixed(1)} ms, ${first.statements} statements`)
    console.info(
      `up-to-date file: median ${again[Math.floor(RESTARTS / 2)].toFixed(1)} ms, ` +
        `max ${again[RESTARTS - 1].toFixed(1)} ms over ${RESTARTS} starts, ${statements} statements`,
    )
  } finally {
    console.log = quiet
  }
})
