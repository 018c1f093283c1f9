// The HTTP plugin through the real binary, its web API base pointed at a loopback fake by the
// environment: the page and the scope share the one base, and nothing outside it is sent.
import { createServer, type Server } from 'node:http'
import type { AddressInfo } from 'node:net'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startApp, type App } from './support/app'

let server: Server
let base: string
const seen: string[] = []
let app: App

beforeAll(async () => {
  server = createServer((req, res) => {
    seen.push(`${req.method} ${req.url} ${req.headers.authorization ?? ''}`)
    res.writeHead(200, { 'Content-Type': 'application/json' })
    res.end(JSON.stringify({ success: true, data: [] }))
  })
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/api`
  app = await startApp({ env: { ZELVORA_SERVER_API_BASE: base } })
})
afterAll(async () => {
  await app?.stop()
  await new Promise((resolve) => server?.close(resolve))
})

const fetchConfig = (url: string) => ({
  clientConfig: { method: 'GET', url, headers: [['Authorization', 'Bearer t']], data: null },
})

describe('HTTP fetch from the page', () => {
  it('publishes the base in force and fetches below it', async () => {
    expect(await app.page.evaluate(() => window.__ZELVORA__!.serverApiBase)).toBe(base)
    const rid = await app.invoke<number>('plugin:http|fetch', fetchConfig(base + '/pos/sales?page=2'))
    const reply = await app.invoke<{ status: number; rid: number }>('plugin:http|fetch_send', { rid })
    expect(reply.status).toBe(200)
    const body = await app.invoke<string>('plugin:http|fetch_read_body', { rid: reply.rid })
    expect(JSON.parse(Buffer.from(body, 'base64').toString())).toEqual({ success: true, data: [] })
    expect(seen).toEqual(['GET /api/pos/sales?page=2 Bearer t'])
  })

  it('refuses an address outside the base before sending anything', async () => {
    const outside = base.replace(/\/api$/, '/outside')
    await expect(app.invoke('plugin:http|fetch', fetchConfig(outside))).rejects.toBe(
      'url not allowed on the configured scope: ' + outside,
    )
    expect(seen).toHaveLength(1)
  })

  it('ignores an environment base that is not a loopback address', async () => {
    const other = await startApp({ env: { ZELVORA_SERVER_API_BASE: 'https://evil.example/api' }, page: true })
    try {
      const published = await other.page.evaluate(() => window.__ZELVORA__!.serverApiBase)
      expect(published).not.toContain('evil.example')
      await expect(other.invoke('plugin:http|fetch', fetchConfig('https://evil.example/api/x'))).rejects.toBe(
        'url not allowed on the configured scope: https://evil.example/api/x',
      )
    } finally {
      await other.stop()
    }
  })
})
