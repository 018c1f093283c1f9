// Mounts the real root component with the real router (in memory) and catalogues over a fresh
// database, the way start-up does, for component tests.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, type Router } from 'vue-router'
import App from '../../src/App.vue'
import { appI18n } from '../../src/frame/i18n/appI18n'
import { createAppRouter } from '../../src/frame/router/appRouter'

export interface MountedApp {
  wrapper: VueWrapper
  router: Router
  /** Navigates and waits until the page has loaded what it reads. */
  go(path: string): Promise<void>
}

export async function mountApp(path: string): Promise<MountedApp> {
  const router = createAppRouter(createMemoryHistory())
  await router.push(path)
  await router.isReady()
  const wrapper = mount(App, { global: { plugins: [appI18n, router] }, attachTo: document.body })
  await flushPromises()
  const go = async (to: string) => {
    await router.push(to)
    await flushPromises()
  }
  return { wrapper, router, go }
}
