import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '../support/fakeShell'
import { resetDatabaseHandleForTests } from '../../src/data/database'
import { bootstrapApp, waitForWebViewReady } from '../../src/frame/bootstrap'

describe('waiting for the web view', () => {
  it('resolves once the address leaves about:blank', async () => {
    const addresses = ['about:blank', 'about:blank', 'zelvora://localhost/']
    await expect(waitForWebViewReady(10_000, () => addresses.shift() ?? 'zelvora://localhost/')).resolves.toBeUndefined()
    expect(addresses).toEqual([])
  })

  it('fails with its Arabic text when the page stays blank', async () => {
    await expect(waitForWebViewReady(150, () => 'about:blank')).rejects.toThrow('لم تصبح واجهة WebView جاهزة خلال المهلة المحددة')
  })
})

describe('start-up', () => {
  let shell: FakeShell
  beforeEach(() => {
    ;(window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL('http://localhost/')
    document.body.innerHTML = '<div id="app"></div>'
    shell = installFakeShell()
    resetDatabaseHandleForTests()
  })
  afterEach(() => shell.dispose())

  it('mounts the set-up page on a fresh database and says so', async () => {
    const log = vi.spyOn(console, 'log')
    await bootstrapApp()
    expect(log).toHaveBeenCalledWith('ZELVORA POS mounted')
    expect(document.querySelector('[data-test="setup-submit"]')).not.toBeNull()
    log.mockRestore()
  })

  it('mounts nothing when the schema step fails', async () => {
    shell.handle('plugin:sql|load', () => {
      throw 'unable to open database file'
    })
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    await bootstrapApp()
    expect(error).toHaveBeenCalledWith('SQLite initialization failed:', 'unable to open database file')
    expect(document.getElementById('app')?.innerHTML).toBe('')
    error.mockRestore()
  })
})
