// What a start loads before the sign-in page's first frame: the entry, the root component and the
// router with the sign-in page, and what they import statically, and the one font face fetched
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

  // The first frame's text waits for its font: fetched with the page, it is in by then.
  it('fetches the regular text face with the page, one the stylesheet declares', () => {
    const html = readFileSync(join(SOURCE, '../index.html'), 'utf8')
    const preloaded = [...html.matchAll(/<link rel="preload" href="([^"]+)" as="font"[^>]*crossorigin/g)].map((m) => m[1])
    expect(preloaded).toEqual(['/fonts/Tajawal-Regular.ttf'])
    expect(existsSync(join(SOURCE, '../public', preloaded[0]))).toBe(true)
    const css = readFileSync(join(SOURCE, 'frame/styles/app.css'), 'utf8')
    expect(css).toMatch(/font-weight: 400;\s*font-display: swap;\s*src: url\('\/fonts\/Tajawal-Regular\.ttf'\)/)
  })
})
