// Every page of the program, in matching order. Signed-in pages are all the page shell, which
// picks the page from the route name; using the one component keeps the shell (and its loaded
// user) alive while the user moves between them.
import { defineComponent } from 'vue'
import type { RouteRecordRaw } from 'vue-router'
import AppShell from '../shell/AppShell.vue'
import LoginView from '../pages/LoginView.vue'
import FirstSetupView from '../pages/FirstSetupView.vue'

declare module 'vue-router' {
  interface RouteMeta {
    guest?: boolean
    requiresAuth?: boolean
    adminOnly?: boolean
  }
}

// Never shown: the guard always sends "/" on to the sale screen or to sign-in.
const HomePlaceholder = defineComponent({ name: 'HomePlaceholder', render: () => null })

function shellRoute(path: string, name: string, pageKey: string, adminOnly: boolean): RouteRecordRaw {
  return {
    path,
    name,
    component: AppShell,
    props: { initialPage: pageKey },
    meta: adminOnly ? { requiresAuth: true, adminOnly: true } : { requiresAuth: true },
  }
}

export const appRoutes: RouteRecordRaw[] = [
  { path: '/', name: 'home', component: HomePlaceholder },
  { path: '/login', name: 'login', component: LoginView, meta: { guest: true } },
  { path: '/setup', name: 'setup', component: FirstSetupView, meta: { guest: true } },
  shellRoute('/pos', 'pos', 'pos', false),
  shellRoute('/sales', 'sales', 'sales', false),
  shellRoute('/products', 'products', 'products', false),
  shellRoute('/returns', 'returns', 'returns', false),
  shellRoute('/debit-notes', 'debit-notes', 'debit-notes', true),
  shellRoute('/purchases', 'purchases', 'purchases', true),
  // Open to every signed-in user here; the shell itself keeps cashiers out.
  shellRoute('/debts', 'debts', 'debts', false),
  shellRoute('/expenses', 'expenses', 'expenses', true),
  shellRoute('/suppliers', 'suppliers', 'suppliers', true),
  shellRoute('/inventory', 'inventory', 'inventory', false),
  shellRoute('/shifts', 'shifts', 'shifts', false),
  shellRoute('/customers', 'customers', 'customers', false),
  shellRoute('/reports', 'reports', 'reports', true),
  shellRoute('/kitchen', 'kitchen', 'kitchen', false),
  shellRoute('/settings/kitchen', 'kitchen-settings', 'kitchen-settings', true),
  shellRoute('/settings/softphone', 'softphone-settings', 'softphone-settings', true),
  shellRoute('/settings', 'settings', 'settings', true),
  shellRoute('/backup', 'backup', 'backup', true),
  shellRoute('/users', 'users', 'users', true),
  shellRoute('/projects', 'projects', 'projects', true),
  shellRoute('/projects/create', 'projects.create', 'projects', true),
  shellRoute('/projects/:id', 'projects.show', 'projects', true),
  shellRoute('/projects/:id/edit', 'projects.edit', 'projects', true),
  { path: '/:pathMatch(.*)*', redirect: '/' },
]
