import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { setAppLocale } from '../../src/frame/i18n/appI18n'
import { getAuthSession } from '../../src/frame/auth/authSession'
import { hideConnectivityNotice, showConnectivityNotice } from '../../src/frame/connectivity'
import { addUser, signIn } from './frameFixtures'
import { PAGES } from '../../src/frame/shell/pageRegistry'
import { mountApp, type MountedApp } from './mountApp'
import { until } from '../support/until'

let env: FreshDatabase
let app: MountedApp | null = null

beforeEach(async () => {
  env = await freshDatabase()
  setAppLocale('ar')
})
afterEach(() => {
  app?.wrapper.unmount()
  app = null
  hideConnectivityNotice()
  env.shell.dispose()
})

async function signedInAs(role: string, path: string): Promise<MountedApp> {
  const boss = await addUser(env.db, { name: 'Boss', username: 'boss', role: 'admin' })
  const id = role === 'admin' ? boss : await addUser(env.db, { name: 'Till', username: 'till', role })
  await signIn(id)
  app = await mountApp(path)
  await until(() => app!.wrapper.find('[data-nav="pos"]').exists() && !app!.wrapper.find('[data-test="shell-loading"]').exists())
  return app
}

const mainNav = (a: MountedApp) => a.wrapper.findAll('.sb-nav > [data-nav]').map((b) => b.attributes('data-nav'))

describe('sidebar', () => {
  it('shows a cashier exactly the pages open to every role, without administration', async () => {
    const a = await signedInAs('cashier', '/pos')
    await until(() => mainNav(a).length === 8)
    expect(mainNav(a)).toEqual(['pos', 'sales', 'products', 'returns', 'inventory', 'shifts', 'customers', 'kitchen'])
    expect(a.wrapper.find('[data-nav="admin"]').exists()).toBe(false)
  })

  it('shows an administrator every entry, with four in the administration popover', async () => {
    const a = await signedInAs('admin', '/pos')
    await until(() => a.wrapper.find('[data-nav="admin"]').exists())
    expect(mainNav(a)).toEqual([
      'pos', 'sales', 'products', 'returns', 'debit-notes', 'purchases', 'debts', 'expenses', 'suppliers',
      'inventory', 'shifts', 'customers', 'reports', 'projects', 'kitchen', 'users',
    ])
    await a.wrapper.find('[data-nav="admin"]').trigger('click')
    const tiles = a.wrapper.findAll('[data-test="admin-popover"] [data-nav]')
    expect(tiles.map((t) => t.attributes('data-nav'))).toEqual(['kitchen-settings', 'softphone-settings', 'settings', 'backup'])
    expect(tiles.map((t) => t.text())).toEqual(['إعدادات المطبخ', 'إعدادات الاتصالات', 'الإعدادات', 'النسخ الاحتياطي'])
  })

  it('navigates on another entry and stays on the active one', async () => {
    const a = await signedInAs('admin', '/pos')
    const before = a.router.currentRoute.value.fullPath
    await a.wrapper.find('[data-nav="pos"]').trigger('click')
    expect(a.router.currentRoute.value.fullPath).toBe(before)
    await a.wrapper.find('[data-nav="users"]').trigger('click')
    await until(() => a.router.currentRoute.value.path === '/users')
    expect(a.wrapper.find('[data-nav="users"]').classes()).toContain('sb-item-active')
  })

  it('switches language and direction at once; the softphone entry keeps its Arabic label', async () => {
    const a = await signedInAs('admin', '/pos')
    await a.wrapper.find('[lang="en"]').trigger('click')
    await until(() => a.wrapper.find('[data-test="sign-out"]').text() === 'Sign Out')
    expect(document.documentElement.getAttribute('dir')).toBe('ltr')
    expect(a.wrapper.find('.pos-layout').attributes('dir')).toBe('ltr')
    expect(a.wrapper.find('[data-nav="projects"]').text()).toBe('Projects')
    await a.wrapper.find('[data-nav="admin"]').trigger('click')
    expect(a.wrapper.find('[data-test="admin-popover"] [data-nav="softphone-settings"]').text()).toBe('إعدادات الاتصالات')
  })

  it('collapses to icons with tooltips and short language labels', async () => {
    const a = await signedInAs('cashier', '/pos')
    await a.wrapper.find('[data-test="sidebar-collapse"]').trigger('click')
    expect(a.wrapper.find('[data-nav="sales"]').attributes('title')).toBe('المبيعات')
    expect(a.wrapper.find('[data-nav="sales"] .sb-label').exists()).toBe(false)
    expect(a.wrapper.find('[data-test="language-switch"]').text().replace(/\s+/g, '')).toBe('عEN')
    expect(a.wrapper.find('[data-test="sidebar-collapse"]').text()).toBe('‹')
  })

  it('signs out to /login and removes the session', async () => {
    const a = await signedInAs('cashier', '/pos')
    await a.wrapper.find('[data-test="sign-out"]').trigger('click')
    await until(() => a.router.currentRoute.value.path === '/login')
    expect(await getAuthSession()).toBeNull()
  })
})

describe('page shell', () => {
  it('shows a cashier the unauthorized notice on /debts', async () => {
    const a = await signedInAs('cashier', '/debts')
    await until(() => a.wrapper.find('[data-test="shell-unauthorized"]').exists())
    expect(a.wrapper.find('[data-test="shell-unauthorized"]').text()).toContain('غير مصرح')
  })

  // Any page open to cashiers whose subsystem has not shipped it yet.
  const unbuilt = PAGES.find((entry) => !entry.adminOnly && !entry.page && !entry.routes.some((r) => r.page))

  it.runIf(unbuilt)('shows the coming-soon page for a page not built yet', async () => {
    const a = await signedInAs('cashier', unbuilt!.routes[0].path)
    expect(a.wrapper.text()).toContain('قيد الإعداد')
  })

  it('shows the user error with the sidebar when the signed-in user was disabled', async () => {
    await addUser(env.db, { username: 'boss', role: 'admin' })
    const id = await addUser(env.db, { username: 'gone', is_active: 0 })
    await signIn(id)
    app = await mountApp('/pos')
    await until(() => app!.wrapper.find('[data-test="shell-error"]').exists())
    expect(app.wrapper.find('[data-test="shell-error"]').text()).toBe('هذا المستخدم معطّل')
    expect(app.wrapper.find('[data-test="sign-out"]').exists()).toBe(true)
  })

  it('shows the connectivity notice above the page until it is closed', async () => {
    const a = await signedInAs('admin', '/users')
    // The page is compiled on first use, after the shell has loaded the user.
    await until(() => a.wrapper.find('[data-test="users-page"]').exists())
    showConnectivityNotice('zatca', '')
    await until(() => a.wrapper.find('[data-test="connectivity-notice"]').exists())
    expect(a.wrapper.find('[data-test="connectivity-notice"]').text()).toContain('خدمة ZATCA Phase 2 تحتاج إلى اتصال بالإنترنت.')
    expect(a.wrapper.find('[data-test="users-page"]').exists()).toBe(true)
    await a.wrapper.find('.shell-notice-close').trigger('click')
    expect(a.wrapper.find('[data-test="connectivity-notice"]').exists()).toBe(false)
  })
})
