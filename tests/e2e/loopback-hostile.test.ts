// The real program's loopback server against local processes that hold the bridge's port without
// its token: idle connections by the thousand (also past the descriptor limit), heads that never
// end, bodies sent before the token is known, and nesting no page call has.
import { connect, type Socket } from 'node:net'
import { readFileSync } from 'node:fs'
import { afterEach, describe, expect, test } from 'vitest'
import { startApp, type App } from './support/app'

let app: App | undefined
afterEach(async () => {
  await app?.stop()
  app = undefined
})

// What the server writes on one connection until it closes it or `ms` pass (then "<open>" ends
// the text: the server is still holding the connection).
function exchange(port: number, bytes: string, ms = 5000): Promise<string> {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1')
    let text = ''
    const timer = setTimeout(() => {
      socket.destroy()
      resolve(text + '<open>')
    }, ms)
    socket.on('connect', () => socket.write(bytes))
    socket.on('data', (chunk) => (text += chunk.toString('latin1')))
    socket.on('error', () => undefined)
    socket.on('close', () => {
      clearTimeout(timer)
      resolve(text)
    })
  })
}

function ipcRequest(app: App, body: string, head = ''): string {
  const { port } = new URL(app.origin)
  return (
    `POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Zelvora-Token: ${app.token}\r\n${head}` +
    `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`
  )
}

const portOf = (app: App) => Number(new URL(app.origin).port)
const statusOf = (answer: string) => answer.slice(0, answer.indexOf('\r\n'))
const ping = JSON.stringify({ cmd: 'plugin:event|emit', args: { event: 'zelvora://ping', payload: null } })

function openIdle(port: number, count: number): Socket[] {
  return Array.from({ length: count }, () => connect(port, '127.0.0.1').on('error', () => undefined))
}

function threadsOf(pid: number): number {
  return Number(/Threads:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))![1])
}

describe('idle connections', () => {
  test('past the descriptor limit the bridge still answers, and again once they are gone', async () => {
    app = await startApp({ page: false, runUnder: ['prlimit', '--nofile=256', '--'] })
    const idle = openIdle(portOf(app), 600)
    await new Promise((done) => setTimeout(done, 1000))
    expect(statusOf(await exchange(portOf(app), ipcRequest(app, ping)))).toBe('HTTP/1.1 200 OK')
    for (const socket of idle) socket.destroy()
    await new Promise((done) => setTimeout(done, 500))
    expect(await exchange(portOf(app), ipcRequest(app, ping))).toContain('{"ok":true,"value":null}')
  })

  test('two thousand of them cost no thread each, and a call is still answered', async () => {
    app = await startApp({ page: false })
    const before = threadsOf(app.pid)
    const idle = openIdle(portOf(app), 2000)
    await new Promise((done) => setTimeout(done, 1000))
    try {
      expect(await exchange(portOf(app), ipcRequest(app, ping))).toContain('{"ok":true,"value":null}')
      expect(threadsOf(app.pid)).toBeLessThan(before + 70)
    } finally {
      for (const socket of idle) socket.destroy()
    }
  })
})

describe('requests that are not what they say', () => {
  test('a head without the token is refused before its body arrives', async () => {
    app = await startApp({ page: false })
    const port = portOf(app)
    const answer = await exchange(port, `POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Length: 67108864\r\n\r\n`)
    expect(statusOf(answer)).toBe('HTTP/1.1 401 Unauthorized')
  })

  test('line ends that are not CR LF, or none at all, do not hold the connection', async () => {
    app = await startApp({ page: false })
    const port = portOf(app)
    expect(statusOf(await exchange(port, `GET / HTTP/1.1\nHost: 127.0.0.1:${port}\n\n`))).toBe('HTTP/1.1 400 Bad Request')
    // No line end at all: ended after the ten seconds a head may take.
    const unfinished = await exchange(port, `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}`, 15_000)
    expect(statusOf(unfinished)).toBe('HTTP/1.1 408 Request Timeout')
  }, 30_000)

  test('a call nested ninety thousand levels deep is refused and the program lives on', async () => {
    app = await startApp({ page: false })
    const deep = '{"cmd":"ping","args":{"a":' + '['.repeat(90_000) + ']'.repeat(90_000) + '}}'
    const answer = await exchange(portOf(app), ipcRequest(app, deep))
    expect(statusOf(answer)).toBe('HTTP/1.1 400 Bad Request')
    expect(answer).toContain('the message is nested deeper than 64 levels')
    expect(await exchange(portOf(app), ipcRequest(app, ping))).toContain('{"ok":true,"value":null}')
  })

  test('no answer may be shown in a frame of another page', async () => {
    app = await startApp({ page: false })
    const port = portOf(app)
    for (const request of [`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`, ipcRequest(app, ping)]) {
      const answer = await exchange(port, request)
      expect(answer).toContain('\r\nX-Frame-Options: DENY\r\n')
      expect(answer).toContain("\r\nContent-Security-Policy: frame-ancestors 'none'\r\n")
    }
  })
})
