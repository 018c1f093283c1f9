import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startApp, type App } from './support/app'
import { listenInPage, seenIn } from './support/pageEvents'

let app: App
beforeAll(async () => {
  app = await startApp()
})
afterAll(() => app?.stop())

// Subscribes in the page with the interface's own callbacks, as listenEvent does.
describe('page bridge over the loopback transport', () => {
  it('rejects an unknown command with the shell text, and a refused plugin call with its own', async () => {
    await expect(app.invoke('no_such_command')).rejects.toBe('Command no_such_command not found')
    await expect(app.invoke('plugin:os|platform')).rejects.toBe('Command plugin:os|platform not allowed by ACL')
    await expect(app.invoke('plugin:nearpay|status')).rejects.toBe('plugin nearpay not found')
    await expect(app.invoke('print_raw', { data: [1] })).rejects.toBe(
      'invalid args `printerName` for command `print_raw`: command print_raw missing required key printerName',
    )
  })

  it('round-trips SQL from the page: load, execute, select', async () => {
    const db = 'sqlite:bridge.db'
    expect(await app.invoke('plugin:sql|load', { db })).toBe(db)
    await app.invoke('plugin:sql|execute', { db, query: 'CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)', values: [] })
    const insert = await app.invoke('plugin:sql|execute', { db, query: 'INSERT INTO t (v) VALUES (?)', values: ['سلام'] })
    expect(insert).toEqual({ rowsAffected: 1, lastInsertId: 1 })
    expect(await app.invoke('plugin:sql|select', { db, query: 'SELECT id, v FROM t', values: [] })).toEqual([
      { id: 1, v: 'سلام' },
    ])
  })

  it('delivers a native event to two listeners, and stops one after unlisten', async () => {
    const name = 'softphone://call-ended'
    const first = await listenInPage(app.page, name, 'firstSeen')
    await listenInPage(app.page, name, 'secondSeen')
    await app.emit(name, { call_id: 1 })
    await app.page.waitForFunction(() => (window as unknown as { secondSeen?: unknown[] }).secondSeen?.length === 1)
    expect(await app.invoke('plugin:event|unlisten', { event: name, eventId: first })).toBeNull()
    await app.emit(name, { call_id: 2 })
    await app.page.waitForFunction(() => (window as unknown as { secondSeen?: unknown[] }).secondSeen?.length === 2)
    expect(await seenIn(app.page, 'firstSeen')).toEqual([{ call_id: 1 }])
    expect(await seenIn(app.page, 'secondSeen')).toEqual([{ call_id: 1 }, { call_id: 2 }])
  })

  it('delivers event text shaped like script, markup or stream framing as plain data', async () => {
    const payload = {
      closing: '</script><script>window.__zelvoraRan = "closing"</script>',
      quote: '"); window.__zelvoraRan = "quote"; ("',
      template: '${window.__zelvoraRan = "template"}',
      separators: '\u2028window.__zelvoraRan = "separators"\u2029',
      html: '<img src=x onerror="window.__zelvoraRan = \'html\'">',
      // A line break that reached the event stream unescaped would start a forged event.
      framing: 'a\n\ndata: {"handler":1,"payload":"forged"}\n\nb\r\nevent: x\rdata: y',
      nested: { 'key "with" quotes': ['</script>', "\\'; alert(1); //"] },
    }
    await listenInPage(app.page, 'softphone://incoming-call', 'scriptShaped')
    await app.emit('softphone://incoming-call', payload)
    await app.page.waitForFunction(() => (window as unknown as { scriptShaped?: unknown[] }).scriptShaped?.length === 1)
    // Anything else that might still arrive would be a forged second event.
    await app.emit('softphone://incoming-call', { last: true })
    await app.page.waitForFunction(() => (window as unknown as { scriptShaped?: unknown[] }).scriptShaped?.length === 2)
    expect(await seenIn(app.page, 'scriptShaped')).toEqual([payload, { last: true }])
    expect(await app.page.evaluate(() => (window as unknown as { __zelvoraRan?: string }).__zelvoraRan ?? null)).toBeNull()
  })

  it('delivers a call made before the bridge is ready', async () => {
    // At document start the interface is missing; the call goes out as soon as it appears,
    // before the event stream is open, and its subscription still hears the next event.
    await app.page.addInitScript(() => {
      const w = window as unknown as Record<string, unknown>
      w.earlySeen = []
      w.early = new Promise((resolve) => {
        const send = () => {
          const shell = window.__ZELVORA__
          if (!shell) return void setTimeout(send, 0)
          const handler = shell.transformCallback((e) => (w.earlySeen as unknown[]).push((e as { payload: unknown }).payload), false)
          resolve(shell.invoke('plugin:event|listen', { event: 'zelvora://early', target: { kind: 'Any' }, handler }))
        }
        send()
      })
    })
    await app.page.reload()
    const id = await app.page.evaluate(() => (window as unknown as { early: Promise<number> }).early)
    expect(typeof id).toBe('number')
    await app.emit('zelvora://early', { ok: true })
    await app.page.waitForFunction(() => (window as unknown as { earlySeen: unknown[] }).earlySeen.length === 1)
    expect(await seenIn(app.page, 'earlySeen')).toEqual([{ ok: true }])
  })

  it('keeps the token in session storage only, so a reload still works', async () => {
    const stored = await app.page.evaluate(() => ({
      session: sessionStorage.getItem('zelvora_bridge_token'),
      local: Object.keys(localStorage).filter((k) => localStorage.getItem(k) === sessionStorage.getItem('zelvora_bridge_token')),
      address: location.href,
    }))
    expect(stored.session).toBe(app.token)
    expect(stored.local).toEqual([])
    expect(stored.address).not.toContain('token=')
    await app.page.reload()
    await expect(app.invoke('no_such_command')).rejects.toBe('Command no_such_command not found')
  })

  it('fails calls of a tab that never had the token, instead of leaving them waiting', async () => {
    const other = await app.page.context().browser()!.newPage()
    try {
      await other.goto(app.origin + '/')
      const answer = await other.evaluate(() =>
        window.__ZELVORA__!.invoke('no_such_command', {}).then(
          () => 'resolved',
          (error: unknown) => error,
        ),
      )
      expect(answer).toBe('the bridge refused this page: missing or wrong token')
    } finally {
      await other.close()
    }
  })
})
