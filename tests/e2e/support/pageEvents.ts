// Native events seen from inside the page: a listener that collects payloads in a window array.
import type { Page } from 'playwright-core'

/** Listens to `name` through the page's own bridge, collecting payloads in `window[sink]`. */
export function listenInPage(page: Page, name: string, sink: string): Promise<number> {
  return page.evaluate(
    ([event, key]) => {
      const shell = window.__ZELVORA__!
      const seen = ((window as unknown as Record<string, unknown[]>)[key] ??= [])
      const handler = shell.transformCallback((e) => seen.push((e as { payload: unknown }).payload), false)
      return shell.invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler }) as Promise<number>
    },
    [name, sink] as const,
  )
}

/** The payloads collected so far in `window[sink]`. */
export function seenIn(page: Page, sink: string): Promise<unknown[]> {
  return page.evaluate((key) => (window as unknown as Record<string, unknown[]>)[key] ?? [], sink)
}
