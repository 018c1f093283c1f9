import { describe, expect, it } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { PAGES, pageKeyOf, routeIsAdminOnly } from '../../src/frame/shell/pageRegistry'
import { shellViewFor } from '../../src/frame/shell/shellPages'
import { NAV_ENTRIES } from '../../src/frame/shell/navigation'
import { appRoutes, loadAppShell } from '../../src/frame/router/routes'
import { createAppRouter } from '../../src/frame/router/appRouter'
import type { Messages } from '../../src/frame/i18n/catalogues'
import { arMessages } from '../../src/frame/i18n/arMessages'
import { enMessages } from '../../src/frame/i18n/enMessages'
import AppShell from '../../src/frame/shell/AppShell.vue'
import ComingSoonPage from '../../src/frame/pages/ComingSoonPage.vue'

// The signed-in routes as the program must answer them: path, route name, page key, and whether
// the route itself is for administrators (debts is not, though its page is).
const ROUTES: Array<[string, string, string, boolean]> = [
  ['/pos', 'pos', 'pos', false],
  ['/sales', 'sales', 'sales', false],
  ['/products', 'products', 'products', false],
  ['/returns', 'returns', 'returns', false],
  ['/debit-notes', 'debit-notes', 'debit-notes', true],
  ['/purchases', 'purchases', 'purchases', true],
  ['/debts', 'debts', 'debts', false],
  ['/expenses', 'expenses', 'expenses', true],
  ['/suppliers', 'suppliers', 'suppliers', true],
  ['/inventory', 'inventory', 'inventory', false],
  ['/shifts', 'shifts', 'shifts', false],
  ['/customers', 'customers', 'customers', false],
  ['/reports', 'reports', 'reports', true],
  ['/kitchen', 'kitchen', 'kitchen', false],
  ['/settings/kitchen', 'kitchen-settings', 'kitchen-settings', true],
  ['/settings/softphone', 'softphone-settings', 'softphone-settings', true],
  ['/settings', 'settings', 'settings', true],
  ['/backup', 'backup', 'backup', true],
  ['/users', 'users', 'users', true],
  ['/projects', 'projects', 'projects', true],
  ['/projects/create', 'projects.create', 'projects', true],
  ['/projects/7', 'projects.show', 'projects', true],
  ['/projects/7/edit', 'projects.edit', 'projects', true],
]

const has = (messages: Messages, key: string) =>
  key.split('.').reduce<unknown>((node, part) => (node as Messages | undefined)?.[part], messages) !== undefined

const ctx = { userId: 3, warehouseId: null, routeName: '' }

describe('page registry', () => {
  it('has one entry per key and one owner per route name and path', () => {
    const keys = PAGES.map((p) => p.key)
    const names = PAGES.flatMap((p) => p.routes.map((r) => r.name))
    const paths = PAGES.flatMap((p) => p.routes.map((r) => r.path))
    expect(new Set(keys).size).toBe(keys.length)
    expect(new Set(names).size).toBe(names.length)
    expect(new Set(paths).size).toBe(paths.length)
  })

  it.each(ROUTES)('the router sends %s to %s, page %s (route for administrators: %s)', (path, name, key, admin) => {
    const router = createAppRouter(createMemoryHistory())
    const resolved = router.resolve(path)
    expect(resolved.name).toBe(name)
    expect(pageKeyOf(name, 'none')).toBe(key)
    expect(Boolean(resolved.meta.requiresAuth)).toBe(true)
    expect(Boolean(resolved.meta.adminOnly)).toBe(admin)
  })

  it('derives exactly its routes, all on the page shell with their page key', async () => {
    expect((await loadAppShell()).default).toBe(AppShell)
    const shellRoutes = appRoutes.filter((r) => 'component' in r && r.component === loadAppShell)
    const expected = PAGES.flatMap((p) =>
      p.routes.map((r) => ({ path: r.path, name: r.name, key: p.key, admin: routeIsAdminOnly(p) })),
    )
    expect(
      shellRoutes.map((r) => ({
        path: r.path,
        name: r.name,
        key: (r.props as { initialPage: string }).initialPage,
        admin: Boolean(r.meta?.adminOnly),
      })),
    ).toEqual(expected)
    expect(expected.map((r) => r.name).sort()).toEqual(ROUTES.map((r) => r[1]).sort())
  })

  it('shows each page to the roles its entry allows, and coming soon where it has no component', () => {
    for (const page of PAGES) {
      for (const r of page.routes) {
        const admin = shellViewFor(page.key, 'admin', { ...ctx, routeName: r.name })
        const cashier = shellViewFor(page.key, 'cashier', { ...ctx, routeName: r.name })
        expect(admin.kind, page.key).toBe('page')
        expect(cashier.kind, page.key).toBe(page.adminOnly ? 'unauthorized' : 'page')
        const built = (r.page ?? page.page) !== undefined
        expect(admin.kind === 'page' && admin.component === ComingSoonPage, r.name).toBe(!built)
      }
    }
  })

  // Every page is compiled on first use here: on a busy machine that takes longer than one test.
  it('imports a real component for every page it names', async () => {
    const loaders = PAGES.flatMap((p) => [p.page, ...p.routes.map((r) => r.page)]).filter((l) => l !== undefined)
    expect(loaders.length).toBeGreaterThan(0)
    for (const load of loaders) expect((await load()).default).toBeTruthy()
  }, 120_000)

  it('gives the sidebar its entries in registry order, with labels in both catalogues', () => {
    expect(NAV_ENTRIES.map((e) => e.key)).toEqual(PAGES.filter((p) => p.nav).map((p) => p.key))
    for (const entry of NAV_ENTRIES) {
      expect(entry.adminOnly, entry.key).toBe(PAGES.find((p) => p.key === entry.key)!.adminOnly)
      if (entry.labelKey) {
        expect(has(arMessages, entry.labelKey) && has(enMessages, entry.labelKey), entry.labelKey).toBe(true)
      } else {
        expect(entry.fixedLabel?.ar && entry.fixedLabel?.en, entry.key).toBeTruthy()
      }
    }
  })
})
