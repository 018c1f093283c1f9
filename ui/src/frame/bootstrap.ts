// The page's start: wait for the real page, create the schema, then build and mount the
// application once the router's first navigation (guard included) has settled. The application's
// code (the router and the first page) and the starting language's catalogue load while the schema
// step runs: that step waits on the database, and they need nothing of it until mounting.
import { createApp, type Component } from 'vue'
import type { Router } from 'vue-router'
import { initializeDatabase } from '../data/initializeDatabase'
import { appI18n, loadOtherCatalogue, startingCatalogue } from './i18n/appI18n'

interface AppParts {
  App: Component
  router: Router
}

async function loadAppParts(): Promise<AppParts> {
  const [app, routing] = await Promise.all([import('../App.vue'), import('./router/appRouter'), startingCatalogue])
  return { App: app.default, router: routing.appRouter }
}

// After the first frame has been drawn, so that it does not wait on it.
function afterFirstPaint(work: () => void): void {
  requestAnimationFrame(() => setTimeout(work, 0))
}

const READY_POLL_MS = 100

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms))

/**
 * Resolves once the web view shows something other than about:blank; fails after `timeoutMs`
 * with "لم تصبح واجهة WebView جاهزة خلال المهلة المحددة".
 */
export async function waitForWebViewReady(timeoutMs = 10_000, address: () => string = () => window.location.href): Promise<void> {
  const started = Date.now()
  while (address() === 'about:blank') {
    if (Date.now() - started > timeoutMs) throw new Error('لم تصبح واجهة WebView جاهزة خلال المهلة المحددة')
    await sleep(READY_POLL_MS)
  }
  console.log('WebView ready:', address())
}

/** Runs the start once; a failure is written to the console and nothing is mounted. */
export async function bootstrapApp(): Promise<void> {
  try {
    await waitForWebViewReady(10_000)
  } catch (error) {
    console.error('WebView initialization failed:', error)
    return
  }
  const parts = loadAppParts()
  parts.catch(() => {}) // awaited below; a schema failure leaves it unread
  try {
    await initializeDatabase()
    console.log('SQLite ready')
  } catch (error) {
    console.error('SQLite initialization failed:', error)
    return
  }
  const { App, router } = await parts
  const app = createApp(App)
  app.use(appI18n)
  app.use(router)
  await router.isReady()
  app.mount('#app')
  console.log('ZELVORA POS mounted')
  afterFirstPaint(() => {
    loadOtherCatalogue().catch((error: unknown) => console.error('Catalogue load failed:', error))
  })
}
