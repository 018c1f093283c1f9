// Calls that never end on their own — endless SQL statements, HTTP exchanges with a web API that
// takes the request and says nothing — do not freeze the bridge for calls of another kind; a
// cancel reaches the exchanges it cancels; and a statement whose caller leaves is stopped.
import { createServer, type Server, type ServerResponse } from 'node:http'
import { connect, type AddressInfo, type Socket } from 'node:net'
import { readFileSync } from 'node:fs'
import { afterAll, beforeAll, expect, test, vi } from 'vitest'
import { startApp, type App } from './support/app'
import { DATABASE_URL } from '../../ui/src/data/database'

let silent: Server
const held: ServerResponse[] = []
let app: App

beforeAll(async () => {
  silent = createServer((_req, res) => void held.push(res))
  await new Promise<void>((resolve) => silent.listen(0, '127.0.0.1', resolve))
  const base = `http://127.0.0.1:${(silent.address() as AddressInfo).port}/api`
  app = await startApp({ page: false, env: { ZELVORA_SERVER_API_BASE: base } })
})
afterAll(async () => {
  await app?.stop()
  for (const res of held) res.destroy()
  silent?.closeAllConnections()
  await new Promise((resolve) => silent?.close(resolve))
})

const ENDLESS = 'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n FROM c'

// A call over its own connection, which the test may drop: the caller leaving.
function rawCall(cmd: string, args: unknown): { socket: Socket; answer: Promise<string> } {
  const port = Number(new URL(app.origin).port)
  const body = JSON.stringify({ cmd, args })
  const socket = connect(port, '127.0.0.1')
  socket.on('error', () => undefined)
  socket.write(
    `POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Zelvora-Token: ${app.token}\r\n` +
      `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
  )
  let text = ''
  socket.on('data', (chunk) => (text += chunk.toString()))
  const answer = new Promise<string>((resolve) => socket.on('close', () => resolve(text.slice(text.indexOf('\r\n\r\n') + 4))))
  return { socket, answer }
}

// The processor time the program has used, in clock ticks (utime and stime of /proc/PID/stat).
function cpuTicksOf(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')
  return Number(fields[11]) + Number(fields[12])
}
// Far more than reading one small call costs: only a statement at work uses that much.
const RUNNING_TICKS = 20

// The answer of a call, or 'no answer' when none comes in `ms` (the bridge is frozen).
async function within<T>(call: Promise<T>, ms = 5000): Promise<T | 'no answer'> {
  let timer: NodeJS.Timeout | undefined
  const late = new Promise<'no answer'>((resolve) => (timer = setTimeout(() => resolve('no answer'), ms)))
  try {
    return await Promise.race([call, late])
  } finally {
    clearTimeout(timer)
  }
}

// More of each than the bridge has workers in all.
const STUCK = 200

test('hundreds of endless statements and silent exchanges leave the other calls free', async () => {
  expect(await app.post('plugin:sql|load', { db: DATABASE_URL })).toEqual({ ok: true, value: DATABASE_URL })
  const statements = Array.from({ length: STUCK }, () => rawCall('plugin:sql|select', { db: DATABASE_URL, query: ENDLESS, values: [] }))
  const rids: number[] = []
  for (let i = 0; i < STUCK; ++i) {
    const fetched = await app.post('plugin:http|fetch', { clientConfig: { url: `${app.origin.replace(/:\d+$/, '')}:${(silent.address() as AddressInfo).port}/api/wait` } })
    rids.push(fetched.ok ? (fetched.value as number) : -1)
  }
  const exchanges = rids.map((rid) => app.post('plugin:http|fetch_send', { rid }))
  await new Promise((done) => setTimeout(done, 500))

  // Another kind of call, an application command and the event service answer.
  expect(await within(app.post('terminal_connection_status'))).toMatchObject({ ok: true })
  expect(await within(app.post('plugin:event|emit', { event: 'zelvora://x', payload: null }))).toEqual({ ok: true, value: null })
  expect((await within(fetch(`${app.origin}/`))) !== 'no answer').toBe(true)

  // A cancel does not wait behind the exchanges: each ends at once.
  for (const rid of rids) expect(await within(app.post('plugin:http|fetch_cancel', { rid }))).toEqual({ ok: true, value: null })
  for (const exchange of exchanges) expect(await within(exchange)).toEqual({ ok: false, error: 'Request cancelled' })

  // The statements' callers leave: the statements stop, and the database answers again.
  for (const { socket } of statements) socket.destroy()
  expect(await within(app.post('plugin:sql|select', { db: DATABASE_URL, query: 'SELECT 1 AS one', values: [] }), 10_000)).toEqual({
    ok: true,
    value: [{ one: 1 }],
  })
}, 60_000)

test('a statement stopped because its caller left says why, to a caller still reading', async () => {
  // Ending our side of the connection is leaving; the answer can still be read.
  const before = cpuTicksOf(app.pid)
  const { socket, answer } = rawCall('plugin:sql|select', { db: DATABASE_URL, query: ENDLESS, values: [] })
  // Leave once it runs: a call whose caller left before a worker took it is refused unrun instead.
  await vi.waitFor(() => expect(cpuTicksOf(app.pid) - before).toBeGreaterThanOrEqual(RUNNING_TICKS), { timeout: 30_000, interval: 20 })
  socket.end()
  expect(JSON.parse(await answer)).toEqual({ ok: false, error: 'the statement was stopped: its caller is gone' })
})
