// The opener's link-click script in Chromium against the real binary, with a recorder standing in
// for xdg-open on the binary's PATH.
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startApp, type App } from './support/app'

let app: App
let binDir: string
let log: string

beforeAll(async () => {
  binDir = mkdtempSync(join(tmpdir(), 'zelvora-opener-'))
  log = join(binDir, 'opened')
  writeFileSync(join(binDir, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`)
  chmodSync(join(binDir, 'xdg-open'), 0o755)
  app = await startApp({ env: { PATH: `${binDir}:${process.env.PATH ?? ''}` } })
})
afterAll(async () => {
  await app?.stop()
  rmSync(binDir, { recursive: true, force: true })
})

const opened = () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : [])

async function addLink(id: string, href: string, target: string, cancelled = false): Promise<void> {
  await app.page.evaluate(
    ([linkId, linkHref, linkTarget, cancel]) => {
      const link = document.createElement('a')
      link.id = linkId
      link.href = linkHref
      if (linkTarget) link.target = linkTarget
      link.textContent = linkId
      link.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;display:block;padding:8px;background:#fff'
      if (cancel) link.addEventListener('click', (event) => event.preventDefault())
      document.querySelectorAll('a.e2e-link').forEach((old) => old.remove())
      link.className = 'e2e-link'
      document.body.append(link)
    },
    [id, href, target, cancelled] as const,
  )
}

describe('links opened in a new window go to the system handler', () => {
  it('opens new-window and modified clicks, and leaves cancelled, Alt and other links alone', async () => {
    await addLink('cancelled', 'https://zelvora.sa/cancelled', '_blank', true)
    await app.page.click('#cancelled')
    await addLink('alt', 'https://zelvora.sa/alt', '_blank')
    await app.page.click('#alt', { modifiers: ['Alt'] })
    await addLink('blank', 'https://zelvora.sa/help?q=1', '_blank')
    await app.page.click('#blank')
    await addLink('mail', 'mailto:info@zelvora.sa', '')
    await app.page.click('#mail', { modifiers: ['Control'] })
    await expect.poll(opened, { timeout: 10_000 }).toEqual(['https://zelvora.sa/help?q=1', 'mailto:info@zelvora.sa'])
    expect(app.page.url()).toContain(app.origin)
  })
})
