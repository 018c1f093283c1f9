// The fixture of the printing end-to-end test: a private cupsd with raw queues, the real binary
// in its loopback mode pointed at it, and Chromium on the page it serves with the printing module
// bundled in.
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { build } from 'vite'
import vue from '@vitejs/plugin-vue'
import type { Page } from 'playwright-core'
import { binaryPath, startApp } from '../support/app'
import { startPrivateCups } from '../support/privateCups'

const here = dirname(fileURLToPath(import.meta.url))
const root = resolve(here, '../../..')
const SCHEMA_WAIT_MS = 20_000

export const binary = binaryPath

export type ReceiptKind = 'sale' | 'return' | 'debit'

/** The page's window with what pageEntry.ts puts on it, for code that runs inside the page. */
export type PrintingWindow = typeof window & {
  zelvoraPrinting: {
    initializeDatabase(): Promise<void>
    mountPrinterPanel(host: HTMLElement): void
    renderedJob(kind: ReceiptKind, receipt: unknown, paperWidth: string): Promise<number[]>
  }
}

export interface PrintingPage {
  page: Page
  cupsServer: string
  /** The raster job the page draws for `receipt`, without sending it. */
  renderedJob(kind: ReceiptKind, receipt: object, paperWidth: string): Promise<number[]>
  /** The bytes of the queue's last job, once the queue has no pending job. */
  delivered(queue: string): Promise<Buffer>
  /** How many jobs the queue has finished. */
  completedJobs(queue: string): number
  close(): Promise<void>
}

async function bundle(): Promise<string> {
  const out = await build({
    configFile: false,
    logLevel: 'silent',
    root: join(root, 'ui'),
    plugins: [vue()],
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      write: false,
      minify: false,
      lib: { entry: join(here, 'pageEntry.ts'), formats: ['iife'], name: 'zelvoraPrintingE2e', fileName: () => 'entry.js' },
    },
  })
  const outputs = Array.isArray(out) ? out : [out]
  for (const o of outputs) {
    if ('output' in o) {
      const chunk = o.output.find((c) => c.type === 'chunk')
      if (chunk && chunk.type === 'chunk') return chunk.code
    }
  }
  throw new Error('no bundle')
}

export async function openPrintingPage(queues: string[]): Promise<PrintingPage> {
  const cups = startPrivateCups(queues)
  const cupsServer = cups.server
  const [app, code] = await Promise.all([startApp({ env: { CUPS_SERVER: cupsServer }, dataDir: join(cups.dir, 'data') }), bundle()])
  const page = app.page
  page.on('pageerror', (e) => console.error('page error:', e))
  // The page creates its schema at start-up; running it a second time alongside would race it.
  const schemaReady = async () => {
    for (let waited = 0; waited < SCHEMA_WAIT_MS; waited += 50) {
      if (app.consoleLines.some((line) => line.startsWith('log: SQLite ready'))) return true
      await new Promise((r) => setTimeout(r, 50))
    }
    return false
  }
  await page.addScriptTag({ content: code })
  if (!(await schemaReady())) {
    await page.evaluate(() => (window as PrintingWindow).zelvoraPrinting.initializeDatabase())
  }

  return {
    page,
    cupsServer,
    renderedJob: (kind, receipt, paperWidth) =>
      page.evaluate(
        ([k, r, w]) => (window as PrintingWindow).zelvoraPrinting.renderedJob(k, r, w),
        [kind, receipt, paperWidth] as const,
      ),
    delivered: cups.delivered,
    completedJobs: cups.completedJobs,
    async close() {
      await app.stop()
      cups.stop()
    },
  }
}

/** The raster job's picture as a PBM file (its image bytes are a valid P4 body as they are). */
export function jobToPbm(job: Buffer): Buffer {
  const rowBytes = job[9] + 256 * job[10]
  const height = job[11] + 256 * job[12]
  const body = job.subarray(13, 13 + rowBytes * height)
  return Buffer.concat([Buffer.from(`P4\n${rowBytes * 8} ${height}\n`), body])
}
