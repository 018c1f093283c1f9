// What the page shell shows for each page key. Each page is found by its component's file name
// anywhere under src/, so a subsystem's page appears here as soon as its file exists; until then
// the key shows the shared "coming soon" page. Pages load on first use.
import { defineAsyncComponent, type Component } from 'vue'
import ComingSoonPage from '../pages/ComingSoonPage.vue'
import UsersView from '../pages/UsersView.vue'
import SettingsPage from '../../data/pages/SettingsPage.vue'

export interface ShellContext {
  /** The signed-in user's id, null until loaded. */
  userId: number | null
  warehouseId: number | null
  /** The current route's name (the projects pages pick their component from it). */
  routeName: string
}

export interface ShellPage {
  component: (ctx: ShellContext) => Component
  adminOnly: boolean
  props?: (ctx: ShellContext) => Record<string, unknown>
  /** Shown only once the signed-in user's id is known. */
  needsUserId?: boolean
}

const pageFiles = import.meta.glob<Component>(
  [
    '../../**/PosView.vue',
    '../../**/SalesView.vue',
    '../../**/ProductsView.vue',
    '../../**/ReturnsView.vue',
    '../../**/DebitNotesView.vue',
    '../../**/PurchasesView.vue',
    '../../**/DebtsView.vue',
    '../../**/ExpensesView.vue',
    '../../**/SuppliersView.vue',
    '../../**/InventoryView.vue',
    '../../**/ShiftsView.vue',
    '../../**/CustomersView.vue',
    '../../**/ReportsView.vue',
    '../../**/Projects.vue',
    '../../**/ProjectForm.vue',
    '../../**/ProjectDetails.vue',
    '../../**/KitchenDisplay.vue',
    '../../**/KitchenSettings.vue',
    '../../**/SoftphoneView.vue',
    '../../**/BackupView.vue',
  ],
  { import: 'default' },
)

// One component per name for the page's life, so moving between routes never remounts a page.
const found = new Map<string, Component>()

/** The page component of that file name, or the coming-soon page while it does not exist. */
export function pageNamed(name: string): Component {
  const cached = found.get(name)
  if (cached) return cached
  const path = Object.keys(pageFiles)
    .sort()
    .find((p) => p.endsWith(`/${name}.vue`))
  const component = path ? defineAsyncComponent(pageFiles[path]) : ComingSoonPage
  found.set(name, component)
  return component
}

const named = (name: string) => () => pageNamed(name)
const always = (component: Component) => () => component
const withUserId = (ctx: ShellContext) => ({ userId: ctx.userId })

function projectsPage(ctx: ShellContext): Component {
  if (ctx.routeName === 'projects.create' || ctx.routeName === 'projects.edit') return pageNamed('ProjectForm')
  if (ctx.routeName === 'projects.show') return pageNamed('ProjectDetails')
  return pageNamed('Projects')
}

export const SHELL_PAGES: Record<string, ShellPage> = {
  pos: { component: named('PosView'), adminOnly: false },
  sales: { component: named('SalesView'), adminOnly: false },
  products: { component: named('ProductsView'), adminOnly: false },
  returns: { component: named('ReturnsView'), adminOnly: false },
  'debit-notes': { component: named('DebitNotesView'), adminOnly: true },
  purchases: { component: named('PurchasesView'), adminOnly: true },
  debts: { component: named('DebtsView'), adminOnly: true },
  expenses: { component: named('ExpensesView'), adminOnly: true, props: withUserId },
  suppliers: { component: named('SuppliersView'), adminOnly: true },
  inventory: { component: named('InventoryView'), adminOnly: false },
  shifts: {
    component: named('ShiftsView'),
    adminOnly: false,
    needsUserId: true,
    props: (ctx) => ({ userId: ctx.userId, warehouseId: ctx.warehouseId }),
  },
  customers: { component: named('CustomersView'), adminOnly: false },
  reports: { component: named('ReportsView'), adminOnly: true },
  projects: { component: projectsPage, adminOnly: true },
  kitchen: { component: named('KitchenDisplay'), adminOnly: false },
  'kitchen-settings': { component: named('KitchenSettings'), adminOnly: true },
  'softphone-settings': { component: named('SoftphoneView'), adminOnly: true },
  settings: { component: always(SettingsPage), adminOnly: true, props: withUserId },
  backup: { component: named('BackupView'), adminOnly: true },
  users: { component: always(UsersView), adminOnly: true },
}

const PROJECT_ROUTES = new Set(['projects', 'projects.create', 'projects.show', 'projects.edit'])

/** The page key of a route: its name, the projects routes sharing one, else the fallback. */
export function pageKeyOf(routeName: string | null | undefined, fallback: string): string {
  const name = routeName ?? ''
  if (PROJECT_ROUTES.has(name)) return 'projects'
  return name in SHELL_PAGES ? name : fallback
}

/** What the shell's main area holds for a loaded user, after the loading and error states. */
export type ShellView =
  | { kind: 'page'; component: Component; props: Record<string, unknown> }
  | { kind: 'waiting' }
  | { kind: 'unauthorized' }
  | { kind: 'unavailable' }

export function shellViewFor(pageKey: string, role: string | null, ctx: ShellContext): ShellView {
  const page = SHELL_PAGES[pageKey]
  if (!page) return { kind: 'unavailable' }
  if (page.adminOnly && role !== 'admin') return { kind: 'unauthorized' }
  if (page.needsUserId && !ctx.userId) return { kind: 'waiting' }
  return { kind: 'page', component: page.component(ctx), props: page.props?.(ctx) ?? {} }
}
