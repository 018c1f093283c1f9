// What the page shell shows for each page key. A page still being built shows the shared
// placeholder; its engineer swaps in the real component on that page's line.
import type { Component } from 'vue'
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

const always = (component: Component) => () => component
const withUserId = (ctx: ShellContext) => ({ userId: ctx.userId })

export const SHELL_PAGES: Record<string, ShellPage> = {
  pos: { component: always(ComingSoonPage), adminOnly: false },
  sales: { component: always(ComingSoonPage), adminOnly: false },
  products: { component: always(ComingSoonPage), adminOnly: false },
  returns: { component: always(ComingSoonPage), adminOnly: false },
  'debit-notes': { component: always(ComingSoonPage), adminOnly: true },
  purchases: { component: always(ComingSoonPage), adminOnly: true },
  debts: { component: always(ComingSoonPage), adminOnly: true },
  expenses: { component: always(ComingSoonPage), adminOnly: true, props: withUserId },
  suppliers: { component: always(ComingSoonPage), adminOnly: true },
  inventory: { component: always(ComingSoonPage), adminOnly: false },
  shifts: {
    component: always(ComingSoonPage),
    adminOnly: false,
    needsUserId: true,
    props: (ctx) => ({ userId: ctx.userId, warehouseId: ctx.warehouseId }),
  },
  customers: { component: always(ComingSoonPage), adminOnly: false },
  reports: { component: always(ComingSoonPage), adminOnly: true },
  // projects.create and projects.edit show the form, projects.show the details, else the list.
  projects: { component: always(ComingSoonPage), adminOnly: true },
  kitchen: { component: always(ComingSoonPage), adminOnly: false },
  'kitchen-settings': { component: always(ComingSoonPage), adminOnly: true },
  'softphone-settings': { component: always(ComingSoonPage), adminOnly: true },
  settings: { component: always(SettingsPage), adminOnly: true, props: withUserId },
  backup: { component: always(ComingSoonPage), adminOnly: true },
  users: { component: always(UsersView), adminOnly: true },
}

const PROJECT_ROUTES = new Set(['projects', 'projects.create', 'projects.show', 'projects.edit'])

/** The page key of a route: its name, the projects routes sharing one, else the fallback. */
export function pageKeyOf(routeName: string | null | undefined, fallback: string): string {
  const name = routeName ?? ''
  if (PROJECT_ROUTES.has(name)) return 'projects'
  return name in SHELL_PAGES ? name : fallback
}
