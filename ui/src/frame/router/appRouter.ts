// The page's router: its location lives in the URL fragment, so the page file stays index.html
// and a reload at any route shows that route again.
import { createRouter, createWebHashHistory, type Router, type RouterHistory } from 'vue-router'
import { appRoutes } from './routes'
import { decideNavigation } from './navigationGuard'

export function createAppRouter(history: RouterHistory): Router {
  const router = createRouter({ history, routes: appRoutes })
  router.beforeEach((to) => decideNavigation(to))
  return router
}

export const appRouter = createAppRouter(createWebHashHistory())
