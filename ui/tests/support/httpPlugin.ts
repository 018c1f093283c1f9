// The native HTTP plugin's part inside Vitest: ids for requests and bodies, the exchange itself
// made for real with node:http against a loopback server, base64 bodies, and the scope check
// (anything not under `scope` is refused before it is sent, in the plugin's words).
import { request as nodeRequest } from 'node:http'
import type { FakeShell } from './fakeShell'

export interface ClientConfig {
  method: string
  url: string
  headers: Array<[string, string]>
  data: string | null
  connectTimeout?: number | null
}

export function playHttpPlugin(fake: FakeShell, scope: string): void {
  let next = 1
  const requests = new Map<number, ClientConfig>()
  const bodies = new Map<number, string>()
  fake.handle('plugin:http|fetch', (a) => {
    const config = a.clientConfig as ClientConfig
    if (!config.url.startsWith(scope)) throw 'url not allowed on the configured scope: ' + config.url
    requests.set(next, config)
    return next++
  })
  fake.handle('plugin:http|fetch_send', (a) => {
    const config = requests.get(Number(a.rid))
    if (!config) throw 'Request cancelled'
    requests.delete(Number(a.rid))
    return new Promise((resolve, reject) => {
      const out = nodeRequest(config.url, { method: config.method, headers: Object.fromEntries(config.headers) }, (res) => {
        const parts: Buffer[] = []
        res.on('data', (part: Buffer) => parts.push(part))
        res.on('end', () => {
          const rid = next++
          bodies.set(rid, Buffer.concat(parts).toString('base64'))
          resolve({ status: res.statusCode, statusText: res.statusMessage, url: config.url, headers: Object.entries(res.headers).map(([k, v]) => [k, String(v)]), rid })
        })
      })
      out.on('error', (e) => reject(e.message))
      out.end(config.data === null ? undefined : Buffer.from(config.data, 'base64'))
    })
  })
  fake.handle('plugin:http|fetch_read_body', (a) => bodies.get(Number(a.rid)) ?? '')
  fake.handle('plugin:http|fetch_cancel', (a) => void requests.delete(Number(a.rid)))
  fake.handle('plugin:http|fetch_cancel_body', (a) => void bodies.delete(Number(a.rid)))
}
