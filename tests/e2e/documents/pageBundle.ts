// The whole page built from the same sources with a test entry that puts some of its services
// on window, swapped in for the program's own script: the program still serves the document,
// the bridge, the fonts and the injected shell script.
//
//   const bundle = await buildPageWith('tests/documents/browser/pageWithServices.ts')
//   await routePage(app.page, app.origin, bundle); await app.page.reload()
//   ... rmSync(bundle, { recursive: true, force: true })
import { existsSync, mkdtempSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { basename, extname, join, resolve } from 'node:path'
import { build } from 'vite'
import type { Page } from 'playwright-core'

const uiRoot = resolve(__dirname, '../../../ui')

/** Builds the page with `entry` (relative to ui/) as its script; answers the output folder. */
export async function buildPageWith(entry: string): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), 'zelvora-e2e-page-'))
  await build({
    root: uiRoot,
    configFile: join(uiRoot, 'vite.config.ts'),
    logLevel: 'warn',
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      outDir,
      emptyOutDir: true,
      lib: { entry: join(uiRoot, entry), formats: ['es'], fileName: 'page' },
    },
  })
  return outDir
}

// The program's own document stays (so the page keeps its loopback address space for fetch);
// only its script and stylesheet are swapped for the bundle's, chunks served beside them.
export async function routePage(target: Page, origin: string, bundle: string): Promise<void> {
  await target.route(`${origin}/assets/**`, (route) => {
    const name = basename(new URL(route.request().url()).pathname)
    const own = existsSync(join(bundle, name))
    const file = own ? name : /^index-.*\.js$/.test(name) ? 'page.js' : /^index-.*\.css$/.test(name) ? 'page.css' : null
    if (file === null) return route.continue()
    const type = extname(file) === '.css' ? 'text/css' : 'text/javascript'
    return route.fulfill({ contentType: type, body: readFileSync(join(bundle, file)) })
  })
}
