// Every route of the program. The signed-in pages come from the page registry and are all the
// page shell, which picks the page from the route name; using the one component keeps the shell
// (and its loaded user) alive while the user moves between them. The router ranks paths itself
// ("/projects/create" before "/projects/:id"), so the order here does not decide a match.
// Only sign-in comes with the router: it is what a start shows; set-up and the shell load when
// first opened (one module, so every shell route still shows the same component).
import { defineComponent } from 'vue'
import type { RouteRecordRaw } from 'vue-router'
import LoginView from '../pages/LoginView.vue'
import { PAGES, routeIsAdminOnly } from '../shell/pageRegistry'

export const loadAppShell = () => import('../shell/AppShell.vue')
const FirstSetupView = () => import('../pages/FirstSetupView.vue')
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
    component: loadAppShell,
    props: { initialPage: pageKey },
    meta: adminOnly ? { requiresAuth: true, adminOnly: true } : { requiresAuth: true },
  }
}

export const appRoutes: RouteRecordRaw[] = [
  { path: '/', name: 'home', component: HomePlaceholder },
  { path: '/login', name: 'login', component: LoginView, meta: { guest: true } },
  { path: '/setup', name: 'setup', component: FirstSetupView, meta: { guest: true } },
  ...PAGES.flatMap((page) => page.routes.map((r) => shellRoute(r.path, r.name, page.key, routeIsAdminOnly(page)))),
  { path: '/:pathMatch(.*)*', redirect: '/' },
]
