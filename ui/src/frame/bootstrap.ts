// The page's start: wait for the real page, create the schema, then build and mount the
// application once the router's first navigation (guard included) has settled.
import { createApp } from 'vue'
import App from '../App.vue'
import { initializeDatabase } from '../data/initializeDatabase'
import { appI18n } from './i18n/appI18n'
import { appRouter } from './router/appRouter'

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
  try {
    await initializeDatabase()
    console.log('SQLite ready')
  } catch (error) {
    console.error('SQLite initialization failed:', error)
    return
  }
  const app = createApp(App)
  app.use(appI18n)
  app.use(appRouter)
  await appRouter.isReady()
  app.mount('#app')
  console.log('ZELVORA POS mounted')
}
