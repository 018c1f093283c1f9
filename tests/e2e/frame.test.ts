import { mkdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { binaryPath, startApp, type App } from './support/app'

const screenshots = join(dirname(binaryPath), 'screenshots')
let app: App

beforeAll(async () => {
  mkdirSync(screenshots, { recursive: true })
  app = await startApp()
  await app.page.setViewportSize({ width: 1280, height: 800 })
})
afterAll(() => app?.stop())

const hashPath = () => new URL(app.page.url()).hash.replace(/^#/, '')
const waitForPath = (path: string) => app.page.waitForFunction((p) => location.hash === `#${p}`, path)
const navKeys = () => app.page.$$eval('.sb-nav > [data-nav]', (items) => items.map((i) => i.getAttribute('data-nav')))

async function signIn(username: string, pin: string): Promise<void> {
  await app.page.fill('[name="username"]', username)
  await app.page.fill('[name="pin"]', pin)
  await app.page.click('[data-test="login-submit"]')
}

async function signOut(): Promise<void> {
  await app.page.click('[data-test="sign-out"]')
  await waitForPath('/login')
  await app.page.waitForSelector('[data-test="login-submit"]')
}

describe('application frame in the real program', () => {
  it('runs first-run set-up on a fresh data folder and lands on the sale screen', async () => {
    await app.page.waitForSelector('[data-test="setup-submit"]')
    expect(hashPath()).toBe('/setup')
    expect(await app.page.getAttribute('html', 'dir')).toBe('rtl')
    await app.page.fill('[name="businessName"]', 'مطعم النخيل')
    await app.page.fill('[name="managerName"]', 'سارة')
    await app.page.fill('[name="username"]', 'admin')
    await app.page.fill('[name="pin"]', '1234')
    await app.page.fill('[name="pinConfirmation"]', '1234')
    await app.page.click('[data-test="setup-submit"]')
    await waitForPath('/pos')
    await app.page.waitForSelector('[data-nav="admin"]')
    expect(app.consoleLines).toContain('log: ZELVORA POS mounted')
  })

  it('signs out, refuses a wrong PIN in Arabic, and signs in', async () => {
    await signOut()
    await signIn('admin', '9999')
    const error = await app.page.waitForSelector('[data-test="login-error"]')
    expect((await error.textContent())?.trim()).toBe('اسم المستخدم أو الرقم السري غير صحيح')
    await app.page.screenshot({ path: join(screenshots, 'sign-in-ar.png') })
    await signIn('admin', '1234')
    await waitForPath('/pos')
  })

  it('adds a cashier on the users page', async () => {
    await app.page.click('[data-nav="users"]')
    await app.page.click('[data-test="add-user"]')
    await app.page.fill('[data-test="user-dialog"] [name="name"]', 'خالد')
    await app.page.fill('[data-test="user-dialog"] [name="username"]', 'Khaled')
    await app.page.fill('[data-test="user-dialog"] [name="pin"]', '5678')
    await app.page.fill('[data-test="user-dialog"] [name="pin_confirm"]', '5678')
    await app.page.click('[data-test="save-user"]')
    await app.page.waitForSelector('[data-user="khaled"]')
    await app.page.screenshot({ path: join(screenshots, 'users-ar.png') })
  })

  it('keeps English and left-to-right across a reload', async () => {
    await app.page.click('[data-test="language-switch"] [lang="en"]')
    await app.page.reload()
    await app.page.waitForSelector('[data-test="sign-out"]')
    expect(await app.page.getAttribute('html', 'lang')).toBe('en')
    expect(await app.page.getAttribute('html', 'dir')).toBe('ltr')
    expect((await app.page.textContent('[data-test="sign-out"]'))?.trim()).toBe('Sign Out')
  })

  it('shows a cashier exactly the pages open to every role', async () => {
    await signOut()
    await app.page.screenshot({ path: join(screenshots, 'sign-in-en.png') })
    await signIn('khaled', '5678')
    await waitForPath('/pos')
    await app.page.waitForFunction(() => document.querySelectorAll('.sb-nav > [data-nav]').length === 8)
    expect(await navKeys()).toEqual(['pos', 'sales', 'products', 'returns', 'inventory', 'shifts', 'customers', 'kitchen'])
    await app.page.goto(`${app.origin}/?token=${app.token}#/users`)
    await waitForPath('/pos')
  })
})
