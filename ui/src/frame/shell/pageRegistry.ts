// Every signed-in page of the program, one entry per page key, in sidebar order. The route
// table (router/routes.ts), the page shell's page table (shellPages.ts) and the sidebar
// (navigation.ts) are all read from here, so a page is added in this one place.
//
// `page` is the exact import of the page's component; an entry without one shows the shared
// "coming soon" page until its subsystem ships it. Pages load on first use, and the sidebar's
// icons with the page shell (navIcons.ts), so the router and the sign-in page carry none.
import type { Component } from 'vue'
import type { NavIconName } from './navIcons'
import type { AppLocale } from '../i18n/appI18n'

export type PageLoader = () => Promise<{ default: Component }>

/** What the shell knows when it shows a page: its props are built from this. */
export interface ShellContext {
  /** The signed-in user's id, null until loaded. */
  userId: number | null
  warehouseId: number | null
  /** The current route's name (a page key with several routes picks its component from it). */
  routeName: string
}

export interface PageRoute {
  path: string
  /** The route name; pages navigate by it. */
  name: string
  /** This route's own component, where one page key shows different components per route. */
  page?: PageLoader
}

export type NavGroup = 'main' | 'administration'

export interface PageNav {
  group: NavGroup
  /** The icon's name in navIcons.ts, where the sidebar finds it. */
  icon: NavIconName
  /** A catalogue key, or `fixedLabel` for the entries whose label is not in the catalogues. */
  labelKey?: string
  fixedLabel?: Record<AppLocale, string>
}

export interface PageEntry {
  /** The page key: what the shell shows and what the sidebar marks active. */
  key: string
  routes: PageRoute[]
  page?: PageLoader
  /** Administrators only, in the shell and the sidebar (and on the route, unless `routeAdminOnly` says otherwise). */
  adminOnly: boolean
  routeAdminOnly?: boolean
  /** The component's props, from what the shell knows. */
  props?: (ctx: ShellContext) => Record<string, unknown>
  /** Shown only once the signed-in user's id is known. */
  needsUserId?: boolean
  /** Its sidebar entry; a page without one is reached only by navigation. */
  nav?: PageNav
}

const withUserId = (ctx: ShellContext) => ({ userId: ctx.userId })
const route = (path: string, name: string): PageRoute => ({ path, name })

export const PAGES: readonly PageEntry[] = [
  {
    key: 'pos',
    routes: [route('/pos', 'pos')],
    page: () => import('../../pos/pages/PosView.vue'),
    adminOnly: false,
    nav: { group: 'main', icon: 'ShoppingCart', labelKey: 'sidebar.pos' },
  },
  {
    key: 'sales',
    routes: [route('/sales', 'sales')],
    page: () => import('../../documents/pages/SalesView.vue'),
    adminOnly: false,
    nav: { group: 'main', icon: 'Receipt', labelKey: 'sidebar.sales' },
  },
  {
    key: 'products',
    routes: [route('/products', 'products')],
    page: () => import('../../backoffice/products/ProductsView.vue'),
    adminOnly: false,
    nav: { group: 'main', icon: 'Package', labelKey: 'sidebar.products' },
  },
  {
    key: 'returns',
    routes: [route('/returns', 'returns')],
    page: () => import('../../documents/pages/ReturnsView.vue'),
    adminOnly: false,
    nav: { group: 'main', icon: 'RotateCcw', labelKey: 'sidebar.returns' },
  },
  {
    key: 'debit-notes',
    routes: [route('/debit-notes', 'debit-notes')],
    page: () => import('../../documents/pages/DebitNotesView.vue'),
    adminOnly: true,
    nav: { group: 'main', icon: 'FilePlus', labelKey: 'sidebar.debitNotes' },
  },
  {
    key: 'purchases',
    routes: [route('/purchases', 'purchases')],
    page: () => import('../../backoffice/purchases/PurchasesView.vue'),
    adminOnly: true,
    nav: { group: 'main', icon: 'ShoppingBag', labelKey: 'sidebar.purchases' },
  },
  {
    key: 'debts',
    routes: [route('/debts', 'debts')],
    page: () => import('../../backoffice/debts/DebtsView.vue'),
    adminOnly: true,
    // Deliberately open on the route: a cashier who opens it sees the shell's "unauthorized" page.
    routeAdminOnly: false,
    nav: { group: 'main', icon: 'HandCoins', labelKey: 'sidebar.debts' },
  },
  {
    key: 'expenses',
    routes: [route('/expenses', 'expenses')],
    page: () => import('../../backoffice/expenses/ExpensesView.vue'),
    adminOnly: true,
    props: withUserId,
    nav: { group: 'main', icon: 'WalletCards', labelKey: 'sidebar.expenses' },
  },
  {
    key: 'suppliers',
    routes: [route('/suppliers', 'suppliers')],
    page: () => import('../../backoffice/suppliers/SuppliersView.vue'),
    adminOnly: true,
    nav: { group: 'main', icon: 'Truck', labelKey: 'sidebar.suppliers' },
  },
  {
    key: 'inventory',
    routes: [route('/inventory', 'inventory')],
    page: () => import('../../backoffice/inventory/InventoryView.vue'),
    adminOnly: false,
    nav: { group: 'main', icon: 'Boxes', labelKey: 'sidebar.inventory' },
  },
  {
    key: 'shifts',
    routes: [route('/shifts', 'shifts')],
    page: () => import('../../backoffice/shifts/ShiftsView.vue'),
    adminOnly: false,
    needsUserId: true,
    props: (ctx) => ({ userId: ctx.userId, warehouseId: ctx.warehouseId }),
    nav: { group: 'main', icon: 'Clock', labelKey: 'sidebar.shifts' },
  },
  {
    key: 'customers',
    routes: [route('/customers', 'customers')],
    page: () => import('../../backoffice/customers/CustomersView.vue'),
    adminOnly: false,
    nav: { group: 'main', icon: 'Users', labelKey: 'sidebar.customers' },
  },
  {
    key: 'reports',
    routes: [route('/reports', 'reports')],
    page: () => import('../../backoffice/reports/ReportsView.vue'),
    adminOnly: true,
    nav: { group: 'main', icon: 'TrendingUp', labelKey: 'sidebar.reports' },
  },
  {
    key: 'projects',
    // The list, the form (create and edit) and the details share one page key.
    routes: [
      { ...route('/projects', 'projects'), page: () => import('../../projects/pages/Projects.vue') },
      { ...route('/projects/create', 'projects.create'), page: () => import('../../projects/pages/ProjectForm.vue') },
      { ...route('/projects/:id', 'projects.show'), page: () => import('../../projects/pages/ProjectDetails.vue') },
      { ...route('/projects/:id/edit', 'projects.edit'), page: () => import('../../projects/pages/ProjectForm.vue') },
    ],
    adminOnly: true,
    nav: { group: 'main', icon: 'Building2', fixedLabel: { ar: 'المشاريع', en: 'Projects' } },
  },
  {
    key: 'kitchen',
    routes: [route('/kitchen', 'kitchen')],
    page: () => import('../../kitchen/pages/KitchenDisplay.vue'),
    adminOnly: false,
    nav: { group: 'main', icon: 'ChefHat', labelKey: 'sidebar.kitchen' },
  },
  {
    key: 'kitchen-settings',
    routes: [route('/settings/kitchen', 'kitchen-settings')],
    page: () => import('../../kitchen/pages/KitchenSettings.vue'),
    adminOnly: true,
    nav: { group: 'administration', icon: 'SlidersHorizontal', labelKey: 'sidebar.kitchenSettings' },
  },
  {
    key: 'softphone-settings',
    routes: [route('/settings/softphone', 'softphone-settings')],
    page: () => import('../../softphone/pages/SoftphoneView.vue'),
    adminOnly: true,
    nav: {
      group: 'administration',
      icon: 'PhoneCall',
      fixedLabel: { ar: 'إعدادات الاتصالات', en: 'إعدادات الاتصالات' },
    },
  },
  {
    key: 'settings',
    routes: [route('/settings', 'settings')],
    page: () => import('../../data/pages/SettingsPage.vue'),
    adminOnly: true,
    props: withUserId,
    nav: { group: 'administration', icon: 'Settings', labelKey: 'sidebar.settings' },
  },
  {
    key: 'backup',
    routes: [route('/backup', 'backup')],
    page: () => import('../../backup/pages/BackupView.vue'),
    adminOnly: true,
    nav: { group: 'administration', icon: 'DatabaseBackup', labelKey: 'sidebar.backup' },
  },
  {
    key: 'users',
    routes: [route('/users', 'users')],
    page: () => import('../pages/UsersView.vue'),
    adminOnly: true,
    nav: { group: 'main', icon: 'UserCog', labelKey: 'sidebar.users' },
  },
]

const byKey = new Map(PAGES.map((entry) => [entry.key, entry]))
const byRouteName = new Map(PAGES.flatMap((entry) => entry.routes.map((r) => [r.name, entry] as const)))

export function pageEntry(key: string): PageEntry | undefined {
  return byKey.get(key)
}

/** The page key of a route: the entry that owns the route name, else the fallback. */
export function pageKeyOf(routeName: string | null | undefined, fallback: string): string {
  return byRouteName.get(routeName ?? '')?.key ?? fallback
}

/** Whether the route itself asks for an administrator (the guard's `adminOnly`). */
export function routeIsAdminOnly(entry: PageEntry): boolean {
  return entry.routeAdminOnly ?? entry.adminOnly
}

/** The loader of what the entry shows on `routeName`: the route's own, else the entry's. */
export function pageLoaderFor(entry: PageEntry, routeName: string): PageLoader | undefined {
  return entry.routes.find((r) => r.name === routeName)?.page ?? entry.page
}
