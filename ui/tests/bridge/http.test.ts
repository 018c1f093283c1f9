// The fetch-like wrapper over the HTTP plugin's five commands. The plugin side is played by a
// small stand-in that makes each request for real against a loopback node:http server, so the
// bytes the wrapper encodes are the bytes a server receives.
import { createServer, type Server } from 'node:http'
import type { AddressInfo } from 'node:net'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeShell, type FakeShell } from '../support/fakeShell'
import { playHttpPlugin, type ClientConfig } from '../support/httpPlugin'
import { shellFetch } from '../../src/bridge/http'

interface Seen {
  method: string
  url: string
  headers: Record<string, string | string[] | undefined>
  body: Buffer
}

const allBytes = Buffer.from(Array.from({ length: 256 }, (_, i) => i))

let shell: FakeShell
let server: Server
let base: string
let seen: Seen[]

function answer(url: string): { status: number; body: Buffer; type?: string } {
  if (url.endsWith('/bytes')) return { status: 200, body: allBytes, type: 'application/octet-stream' }
  if (url.endsWith('/empty')) return { status: 204, body: Buffer.alloc(0) }
  return { status: 422, body: Buffer.from(JSON.stringify({ success: false, message: 'تعذر' })), type: 'application/json' }
}

beforeEach(async () => {
  seen = []
  server = createServer((req, res) => {
    const parts: Buffer[] = []
    req.on('data', (part: Buffer) => parts.push(part))
    req.on('end', () => {
      seen.push({ method: req.method ?? '', url: req.url ?? '', headers: req.headers, body: Buffer.concat(parts) })
      const reply = answer(req.url ?? '')
      res.writeHead(reply.status, reply.type ? { 'Content-Type': reply.type } : {})
      res.end(reply.body)
    })
  })
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`
  shell = installFakeShell()
  playHttpPlugin(shell, base + '/api/')
})

afterEach(async () => {
  shell.dispose()
  await new Promise((resolve) => server.close(resolve))
})

const commandsCalled = () => shell.calls.map((c) => c.name).filter((n) => n.startsWith('plugin:http|'))

describe('shellFetch', () => {
  it('sends a multipart form as base64 and the server receives it intact', async () => {
    const form = new FormData()
    form.append('product_sale_id', '7')
    form.append('images[]', new Blob([allBytes], { type: 'image/png' }), 'a.png')
    const response = await shellFetch(base + '/api/pos/sales/1/service-images', {
      method: 'POST',
      headers: { Authorization: 'Bearer t', 'X-Tenant-Domain': 'd' },
      body: form,
    })
    expect(response.status).toBe(422)
    expect(await response.json()).toEqual({ success: false, message: 'تعذر' })
    expect(response.url).toBe(base + '/api/pos/sales/1/service-images')

    const got = seen[0]
    expect(got.method).toBe('POST')
    expect(got.headers.authorization).toBe('Bearer t')
    expect(got.headers['x-tenant-domain']).toBe('d')
    const boundary = /boundary=(.+)$/.exec(String(got.headers['content-type']))?.[1]
    expect(boundary).toBeTruthy()
    expect(got.body.includes(Buffer.from('name="product_sale_id"\r\n\r\n7\r\n'))).toBe(true)
    expect(got.body.includes(allBytes)).toBe(true)
    const config = shell.calls.find((c) => c.name === 'plugin:http|fetch')!.args.clientConfig as ClientConfig
    expect(typeof config.data).toBe('string')
  })

  it('answers every byte of a binary body and uses all five commands as their statuses need', async () => {
    const response = await shellFetch(base + '/api/bytes')
    expect(response.ok).toBe(true)
    expect(response.headers.get('content-type')).toBe('application/octet-stream')
    expect(Buffer.from(await response.arrayBuffer()).equals(allBytes)).toBe(true)
    const empty = await shellFetch(base + '/api/empty', { method: 'DELETE' })
    expect(empty.status).toBe(204)
    expect(await empty.text()).toBe('')
    expect(commandsCalled()).toEqual([
      'plugin:http|fetch', 'plugin:http|fetch_send', 'plugin:http|fetch_read_body',
      'plugin:http|fetch', 'plugin:http|fetch_send', 'plugin:http|fetch_cancel_body',
    ])
    expect(seen[0].body.length).toBe(0)
    expect((shell.calls[0].args.clientConfig as ClientConfig).data).toBeNull()
  })

  it("rejects with an Error carrying the plugin's text and sends nothing", async () => {
    const url = 'https://elsewhere.example/api/x'
    await expect(shellFetch(url)).rejects.toThrow(new Error('url not allowed on the configured scope: ' + url))
    expect(seen).toEqual([])
  })

  it('an aborted request is cancelled in the plugin and rejects with the abort reason', async () => {
    const controller = new AbortController()
    controller.abort()
    await expect(shellFetch(base + '/api/bytes', { signal: controller.signal })).rejects.toMatchObject({ name: 'AbortError' })
    expect(commandsCalled()).toEqual([])

    const later = new AbortController()
    shell.handle('plugin:http|fetch_send', () => {
      later.abort()
      throw 'Request cancelled'
    })
    await expect(shellFetch(base + '/api/bytes', { signal: later.signal })).rejects.toMatchObject({ name: 'AbortError' })
    expect(commandsCalled()).toEqual(['plugin:http|fetch', 'plugin:http|fetch_send', 'plugin:http|fetch_cancel'])
    expect(seen).toEqual([])
  })
})
