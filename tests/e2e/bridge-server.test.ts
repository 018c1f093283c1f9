import { request } from 'node:http'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startApp, type App } from './support/app'

let app: App
beforeAll(async () => {
  app = await startApp({ page: false })
})
afterAll(() => app?.stop())

interface Answer {
  status: number
  type: string
  body: Buffer
}

// node:http lets the test send any Host header, which fetch does not.
function send(path: string, options: { method?: string; headers?: Record<string, string>; body?: string } = {}) {
  const { port } = new URL(app.origin)
  return new Promise<Answer>((resolve, reject) => {
    const req = request(
      { host: '127.0.0.1', port, path, method: options.method ?? 'GET', headers: { Host: `127.0.0.1:${port}`, ...options.headers } },
      (res) => {
        const chunks: Buffer[] = []
        res.on('data', (c: Buffer) => chunks.push(c))
        res.on('end', () => resolve({ status: res.statusCode ?? 0, type: String(res.headers['content-type']), body: Buffer.concat(chunks) }))
      },
    )
    req.on('error', reject)
    req.end(options.body)
  })
}

const fontFile = join(__dirname, '../../ui/public/fonts/Tajawal-Bold.ttf')

describe('loopback server', () => {
  it('serves the page, a route as the page, and a font uncompressed', async () => {
    const page = await send('/')
    expect(page.status).toBe(200)
    expect(page.type).toContain('text/html')
    expect(page.body.toString()).toContain('<title>zelvora-pos</title>')
    expect(page.body.toString()).toContain('window.__ZELVORA__')
    const route = await send('/sales')
    expect(route.body.toString()).toBe(page.body.toString())
    const font = await send('/fonts/Tajawal-Bold.ttf')
    expect(font.status).toBe(200)
    expect(font.type).toBe('font/ttf')
    expect(font.body.equals(readFileSync(fontFile))).toBe(true)
  })

  it('refuses a foreign Host on every path', async () => {
    for (const path of ['/', '/ipc', `/events?token=${app.token}`]) {
      const answer = await send(path, { headers: { Host: 'evil.example' } })
      expect(answer.status, path).toBe(403)
    }
    const { port } = new URL(app.origin)
    expect((await send('/', { headers: { Host: `localhost.evil.example:${port}` } })).status).toBe(403)
  })

  it('refuses bridge requests without the right token', async () => {
    const body = JSON.stringify({ cmd: 'no_such_command', args: {} })
    expect((await send('/ipc', { method: 'POST', body })).status).toBe(401)
    expect((await send('/ipc', { method: 'POST', body, headers: { 'X-Zelvora-Token': '0'.repeat(32) } })).status).toBe(401)
    expect((await send('/events')).status).toBe(401)
    expect((await send('/events?token=wrong')).status).toBe(401)
    const good = await send('/ipc', { method: 'POST', body, headers: { 'X-Zelvora-Token': app.token } })
    expect(good.status).toBe(200)
    expect(JSON.parse(good.body.toString())).toEqual({ ok: false, error: 'Command no_such_command not found' })
  })

  it('answers outside tools over POST /ipc and streams events without a page', async () => {
    expect(await app.post('plugin:event|emit', { event: 'zelvora://tool', payload: { n: 1 } })).toEqual({ ok: true, value: null })
    const controller = new AbortController()
    const stream = await fetch(`${app.origin}/events?token=${app.token}`, { signal: controller.signal })
    expect(stream.headers.get('content-type')).toBe('text/event-stream')
    const reader = stream.body!.getReader()
    await app.emit('zelvora://tool', { n: 2 })
    let text = ''
    while (!text.includes('\n\ndata:') && !/data: .*\n\n/.test(text)) {
      const { value, done } = await reader.read()
      if (done) break
      text += new TextDecoder().decode(value)
    }
    controller.abort()
    const line = text.split('\n').find((l) => l.startsWith('data: '))!
    expect(JSON.parse(line.slice(6))).toEqual({ event: 'zelvora://tool', payload: { n: 2 } })
  })
})
