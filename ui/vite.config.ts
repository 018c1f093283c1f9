import { readFileSync, readdirSync, writeFileSync } from 'node:fs'
import { join, resolve } from 'node:path'
import { defineConfig, type Plugin } from 'vite'
import vue from '@vitejs/plugin-vue'

export default defineConfig({
  plugins: [vue(), bundledNotices(), preloadStartChunks()],
  base: '/',
  // Our catalogues are plain texts with their own compiler (i18n/appI18n.ts) and use the
  // composition API only: vue-i18n's message compiler, legacy API and components stay out.
  define: {
    __VUE_I18N_FULL_INSTALL__: false,
    __VUE_I18N_LEGACY_API__: false,
    __INTLIFY_DROP_MESSAGE_COMPILER__: true,
    __INTLIFY_PROD_DEVTOOLS__: false,
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
  },
})

// The notice of every npm package whose code ends up in the page bundle (name, version, licence
// and its text), written to `<outDir>-notices.txt` beside the output folder so that it is not
// embedded in the executable. The installer package puts it in its copyright file.
interface PackageInfo {
  name?: string
  version?: string
  license?: string | { type?: string }
}

/** The folder of the package that owns a bundled module, or null for the page's own code. */
function packageRoot(moduleId: string): string | null {
  if (moduleId.startsWith('\0')) return null
  const path = moduleId.split('?')[0]
  const marker = '/node_modules/'
  const at = path.lastIndexOf(marker)
  if (at < 0) return null
  const parts = path.slice(at + marker.length).split('/')
  const depth = parts[0].startsWith('@') ? 2 : 1
  if (parts.length <= depth) return null
  return path.slice(0, at + marker.length) + parts.slice(0, depth).join('/')
}

function notice(root: string): string {
  const info = JSON.parse(readFileSync(join(root, 'package.json'), 'utf8')) as PackageInfo
  const licence = typeof info.license === 'string' ? info.license : (info.license?.type ?? 'unknown')
  const file = readdirSync(root).find((name) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(name))
  const text = file ? readFileSync(join(root, file), 'utf8').trim() : '(the package ships no licence text)'
  const title = [info.name ?? root, info.version, `(${licence})`].filter(Boolean).join(' ')
  return `${title}\n${'-'.repeat(title.length)}\n${text}\n`
}

function bundledNotices(): Plugin {
  let outDir = 'dist'
  return {
    name: 'zelvora-bundled-notices',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir)
    },
    generateBundle(_options, bundle) {
      const roots = new Set<string>()
      for (const item of Object.values(bundle)) {
        if (item.type !== 'chunk') continue
        for (const [id, module] of Object.entries(item.modules)) {
          const root = module.renderedLength > 0 ? packageRoot(id) : null
          if (root) roots.add(root)
        }
      }
      const notices = [...roots].sort().map(notice)
      writeFileSync(`${outDir}-notices.txt`, notices.join('\n'))
    },
  }
}

// The page's start loads the root component and the router (with the sign-in page) as soon as
// the entry has run; naming them in index.html lets the web view fetch them while it still reads
// the entry. The catalogue is left out: which one is needed depends on the saved language.
const START_MODULES = ['/src/App.vue', '/src/frame/router/appRouter.ts']

function preloadStartChunks(): Plugin {
  return {
    name: 'zelvora-preload-start-chunks',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, context) {
        const bundle = context.bundle ?? {}
        const chunks = Object.values(bundle).filter((item) => item.type === 'chunk')
        const files = new Set<string>()
        const add = (fileName: string) => {
          const chunk = chunks.find((item) => item.fileName === fileName)
          if (!chunk || chunk.isEntry || files.has(fileName) || html.includes(`/${fileName}"`)) return
          files.add(fileName)
          for (const imported of chunk.imports) add(imported)
        }
        for (const chunk of chunks) {
          if (START_MODULES.some((path) => chunk.facadeModuleId?.endsWith(path))) add(chunk.fileName)
        }
        return [...files].map((file) => ({
          tag: 'link',
          attrs: { rel: 'modulepreload', crossorigin: true, href: `/${file}` },
          injectTo: 'head' as const,
        }))
      },
    },
  }
}
