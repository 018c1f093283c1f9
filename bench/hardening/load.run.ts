// The bridge under load that callers without the token, or stuck calls, put on it. Prints:
//  - idle connections: a call's time with none and with 2,000 idle connections open, the
//    program's threads, and past the descriptor limit (started under `prlimit --nofile=256`);
//  - stuck calls: with N endless SQL statements and N HTTP exchanges with a silent web API (each
//    caller waiting), the time other kinds of calls take, and how soon SQL answers once they go;
//  - peak memory (VmHWM, reset before each) of selecting a 50 MB blob and reading a 200 MB HTTP
//    answer, beside the value's size.
//   bench/page.sh hardening    (a release build gives the memory figures that matter:
//                               ZELVORA_BIN=build-release/zelvora-pos)
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { createServer, type Server, type ServerResponse } from 'node:http'
import { connect, type AddressInfo, type Socket } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, test } from 'vitest'
import { startServe, value, type ServeProcess } from '../support/serveProcess'

const binary = process.env.ZELVORA_BIN ?? ''
const DB = 'sqlite:zelvora_pos_offline_v2.db'
const ENDLESS = 'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n FROM c'
const BLOB_MB = 50
const HTTP_MB = 200
const STUCK = (process.env.LOAD_STUCK ?? '8,64,256').split(',').map(Number)

const folders: string[] = []
let api: Server
const held: ServerResponse[] = []
let apiBase = ''

beforeAll(async () => {
  // The web API: /api/wait takes the request and says nothing, /api/big answers HTTP_MB MB.
  api = createServer((req, res) => {
    if (req.url?.endsWith('/big')) {
      const chunk = Buffer.alloc(1 << 20, 0x5a)
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': HTTP_MB << 20 })
      let sent = 0
      const more = () => {
        while (sent < HTTP_MB) {
          ++sent
          if (!res.write(chunk)) return void res.once('drain', more)
        }
        res.end()
      }
      more()
      return
    }
    held.push(res)
  })
  await new Promise<void>((resolve) => api.listen(0, '127.0.0.1', resolve))
  apiBase = `http://127.0.0.1:${(api.address() as AddressInfo).port}/api`
})
afterAll(async () => {
  for (const res of held) res.destroy()
  api?.closeAllConnections()
  await new Promise((resolve) => api?.close(resolve))
  for (const folder of folders) rmSync(folder, { recursive: true, force: true })
})

async function start(runUnder: string[] = []): Promise<ServeProcess> {
  const folder = mkdtempSync(join(tmpdir(), 'zelvora-load-'))
  folders.push(folder)
  return startServe(binary, folder, { ZELVORA_SERVER_API_BASE: apiBase }, runUnder)
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms))
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]

// Milliseconds of one call, or Infinity when no answer comes within `limit`.
async function timed(call: () => Promise<unknown>, limit = 10_000): Promise<number> {
  const started = performance.now()
  let timer: NodeJS.Timeout | undefined
  const late = new Promise<'late'>((resolve) => (timer = setTimeout(() => resolve('late'), limit)))
  const result = await Promise.race([call().then(() => 'ok' as const, () => 'ok' as const), late])
  clearTimeout(timer)
  return result === 'late' ? Infinity : performance.now() - started
}

async function callTimes(serve: ServeProcess, count = 20): Promise<number> {
  const times: number[] = []
  for (let i = 0; i < count; ++i) {
    times.push(await timed(() => serve.call('plugin:event|emit', { event: 'zelvora://ping', payload: null })))
    if (!Number.isFinite(times[i])) return Infinity // frozen: no point waiting for more
  }
  return median(times)
}

function openIdle(port: number, count: number): Promise<Socket[]> {
  return Promise.all(
    Array.from({ length: count }, () => new Promise<Socket>((resolve) => {
      const socket = connect(port, '127.0.0.1')
      socket.on('error', () => undefined)
      socket.once('connect', () => resolve(socket))
      socket.once('close', () => resolve(socket))
    })),
  )
}

const procStatus = (pid: number, key: string) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))![1])
const fmt = (ms: number) => (Number.isFinite(ms) ? `${ms.toFixed(1)} ms` : 'no answer in 10 s')

test.skipIf(!binary)('idle connections', async () => {
  const serve = await start()
  const quiet = await callTimes(serve)
  const threadsQuiet = procStatus(serve.pid, 'Threads')
  const idle = await openIdle(serve.port, 2000)
  await sleep(300)
  const busy = await callTimes(serve)
  const threadsBusy = procStatus(serve.pid, 'Threads')
  const open = idle.filter((s) => !s.destroyed).length
  for (const s of idle) s.destroy()
  await serve.stop()
  console.log(`2,000 idle connections: ${open} held; a call ${fmt(quiet)} without them, ${fmt(busy)} with them; threads ${threadsQuiet} → ${threadsBusy}`)

  const limited = await start(['prlimit', '--nofile=256', '--'])
  const crowd = await openIdle(limited.port, 600)
  await sleep(1000)
  const during = await callTimes(limited, 5)
  for (const s of crowd) s.destroy()
  await sleep(500)
  const after = await callTimes(limited, 5)
  await limited.stop()
  console.log(`600 idle connections under a limit of 256 descriptors: a call ${fmt(during)} while they are open, ${fmt(after)} once they left`)
}, 300_000)

// A call over its own connection, ended by destroying the socket (the caller leaving).
function rawCall(port: number, token: string, cmd: string, args: unknown): Socket {
  const body = JSON.stringify({ cmd, args })
  const socket = connect(port, '127.0.0.1')
  socket.on('error', () => undefined)
  socket.write(
    `POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Zelvora-Token: ${token}\r\n` +
      `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`,
  )
  return socket
}

test.skipIf(!binary)('stuck calls', async () => {
  for (const n of STUCK) {
    const serve = await start()
    await value(serve.call('plugin:sql|load', { db: DB }))
    await value(serve.call('plugin:sql|load', { db: 'sqlite:other.db' }))
    // The exchanges' ids first (n + 1: one to cancel later), while every worker is free.
    const rids: number[] = []
    for (let i = 0; i <= n; ++i) rids.push(await value<number>(serve.call('plugin:http|fetch', { clientConfig: { url: `${apiBase}/wait` } })))
    const rid = rids.pop()!
    const exchanges = rids.map((r) => rawCall(serve.port, serve.token, 'plugin:http|fetch_send', { rid: r }))
    const statements = Array.from({ length: n }, () => rawCall(serve.port, serve.token, 'plugin:sql|select', { db: DB, query: ENDLESS, values: [] }))
    await sleep(1000)
    const emit = await timed(() => serve.call('plugin:event|emit', { event: 'zelvora://x', payload: null }))
    const command = await timed(() => serve.call('terminal_connection_status'))
    const page = await timed(() => fetch(`http://127.0.0.1:${serve.port}/`).then((r) => r.text()))
    const cancel = await timed(() => serve.call('plugin:http|fetch_cancel', { rid }))
    const otherDb = await timed(() => serve.call('plugin:sql|select', { db: 'sqlite:other.db', query: 'SELECT 1', values: [] }), 3000)
    const left = performance.now()
    for (const s of [...statements, ...exchanges]) s.destroy()
    const back = await timed(() => serve.call('plugin:sql|select', { db: DB, query: 'SELECT 1', values: [] }), 60_000)
    const recovered = performance.now() - left
    const threads = procStatus(serve.pid, 'Threads')
    await serve.stop()
    console.log(
      `${n} endless statements + ${n} silent exchanges: event ${fmt(emit)}, command ${fmt(command)}, page file ${fmt(page)}, ` +
        `fetch_cancel ${fmt(cancel)}, SQL on another database ${Number.isFinite(otherDb) ? fmt(otherDb) : 'waits (same lane)'}; ` +
        `SQL answers again ${Number.isFinite(back) ? `${recovered.toFixed(0)} ms` : 'not within 60 s'} after the callers left; threads ${threads}`,
    )
  }
}, 900_000)

async function peakDuring(serve: ServeProcess, work: () => Promise<unknown>): Promise<{ before: number; peak: number }> {
  await sleep(200)
  writeFileSync(`/proc/${serve.pid}/clear_refs`, '5') // resets VmHWM to the current size
  const before = procStatus(serve.pid, 'VmRSS')
  await work()
  return { before, peak: procStatus(serve.pid, 'VmHWM') }
}

test.skipIf(!binary)('peak memory', async () => {
  const serve = await start()
  await value(serve.call('plugin:sql|load', { db: DB }))
  await value(serve.call('plugin:sql|execute', { db: DB, query: 'CREATE TABLE b (v BLOB)', values: [] }))
  await value(serve.call('plugin:sql|execute', { db: DB, query: `INSERT INTO b VALUES (randomblob(${BLOB_MB} * 1048576))`, values: [] }))
  let length = 0
  const blob = await peakDuring(serve, async () => {
    const rows = await value<Array<{ v: number[] }>>(serve.call('plugin:sql|select', { db: DB, query: 'SELECT v FROM b', values: [] }))
    length = rows[0].v.length
  })
  let bodyChars = 0
  const http = await peakDuring(serve, async () => {
    const rid = await value<number>(serve.call('plugin:http|fetch', { clientConfig: { url: `${apiBase}/big` } }))
    const sent = await value<{ rid: number }>(serve.call('plugin:http|fetch_send', { rid }))
    bodyChars = (await value<string>(serve.call('plugin:http|fetch_read_body', { rid: sent.rid }))).length
  })
  await serve.stop()
  const mb = (kb: number) => `${(kb / 1024).toFixed(0)} MB`
  console.log(
    `a ${BLOB_MB} MB blob selected (${length.toLocaleString('en')} bytes back): ${mb(blob.before)} before, peak ${mb(blob.peak)} ` +
      `(+${mb(blob.peak - blob.before)}, ${((blob.peak - blob.before) / 1024 / BLOB_MB).toFixed(1)}× the value)`,
  )
  console.log(
    `a ${HTTP_MB} MB HTTP answer read (${bodyChars.toLocaleString('en')} base64 characters back): ${mb(http.before)} before, peak ${mb(http.peak)} ` +
      `(+${mb(http.peak - http.before)}, ${((http.peak - http.before) / 1024 / HTTP_MB).toFixed(1)}× the answer)`,
  )
}, 300_000)
