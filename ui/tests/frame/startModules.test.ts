// What a start loads before the sign-in page's first frame: the entry, the root component and the
// router with the sign-in page, and what they import statically, and the font faces fetched
// with the page. Everything else waits for its first use, so none of it may slip into that set.
import { existsSync, readFileSync } from 'node:fs'
import { dirname, join, relative } from 'node:path'
import { describe, expect, it } from 'vitest'

const SOURCE = join(__dirname, '../../src')
const START = ['main.ts', 'App.vue', 'frame/router/appRouter.ts']

// Static imports only: `import type` is erased, `import('…')` loads later.
const STATIC_IMPORT = /^\s*(?:import|export)\s+(?!type\s)(?:[^'"()]*?\sfrom\s*)?'(\.[^']*)'/gm

function resolveModule(from: string, specifier: string): string {
  const base = join(dirname(from), specifier)
  for (const candidate of [base, `${base}.ts`, join(base, 'index.ts')]) {
    if (/\.(ts|vue|css)$/.test(candidate) && existsSync(candidate)) return candidate
  }
  throw new Error(`cannot resolve ${specifier} from ${relative(SOURCE, from)}`)
}

function startModules(): Set<string> {
  const seen = new Set<string>()
  const queue = START.map((file) => join(SOURCE, file))
  while (queue.length > 0) {
    const file = queue.pop()!
    if (seen.has(file)) continue
    seen.add(file)
    if (file.endsWith('.css')) continue
    for (const match of readFileSync(file, 'utf8').matchAll(STATIC_IMPORT)) queue.push(resolveModule(file, match[1]))
  }
  return new Set([...seen].map((file) => relative(SOURCE, file)))
}

describe('the start', () => {
  const modules = startModules()

  it('reads the modules it is built from', () => {
    for (const file of ['main.ts', 'frame/bootstrap.ts', 'frame/i18n/appI18n.ts', 'frame/pages/LoginView.vue']) {
      expect(modules).toContain(file)
    }
  })

  it.each([
    'softphone/components/IncomingCallOverlay.vue',
    'frame/shell/AppShell.vue',
    'frame/shell/navIcons.ts',
    'frame/pages/FirstSetupView.vue',
    'frame/components/PinResetDialog.vue',
    'frame/i18n/arMessages.ts',
    'frame/i18n/enMessages.ts',
  ])('loads %s only when it is first used', (file) => {
    expect(existsSync(join(SOURCE, file))).toBe(true)
    expect(modules).not.toContain(file)
  })

  // The first frame's text waits for its faces: fetched with the page, they are in by then. The
  // sign-in page uses every weight but the light one.
  it('fetches the faces of the first page with the page, each one the stylesheet declares', () => {
    const html = readFileSync(join(SOURCE, '../index.html'), 'utf8')
    const preloaded = [...html.matchAll(/<link rel="preload" href="([^"]+)" as="font"[^>]*crossorigin/g)].map((m) => m[1])
    expect(preloaded).toEqual(['Regular', 'Medium', 'Bold', 'ExtraBold'].map((face) => `/fonts/Tajawal-${face}.ttf`))
    const css = readFileSync(join(SOURCE, 'frame/styles/app.css'), 'utf8')
    for (const file of preloaded) {
      expect(existsSync(join(SOURCE, '../public', file))).toBe(true)
      expect(css).toContain(`src: url('${file}') format('truetype');`)
    }
  })
})
