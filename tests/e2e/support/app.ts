/**
 * The end-to-end fixture: the real binary in its loopback mode with a fresh data folder, and a
 * headless Chromium page on it.
 *
 *   const app = await startApp()                 // or startApp({ env, dataDir, page: false })
 *   app.page          the Playwright page, already on the app with the bridge ready (null with page: false)
 *   app.url           the printed address ("http://127.0.0.1:PORT/?token=TOKEN")
 *   app.origin        "http://127.0.0.1:PORT"
 *   app.token         the run's bridge token
 *   app.pid           the program's process id
 *   app.dataDir       the data folder (removed by stop() unless you passed it in)
 *   app.consoleLines  every console line of the page, in order ("log: text")
 *   app.output        the process's standard output and error so far
 *   await app.invoke(cmd, args)   a call from the page through its bridge; rejects with the error text
 *   await app.post(cmd, args)     the same call straight over POST /ipc: { ok, value } | { ok, error }
 *   await app.emit(event, payload) a native event (test-only hook of the loopback server)
 *   await app.stop()              closes the browser, stops the process (SIGTERM), cleans up
 *
 * The binary is $ZELVORA_BINARY, else build/zelvora-pos; Chromium is $CHROMIUM, else /usr/bin/chromium.
 */
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium, type Browser, type Page } from 'playwright-core'

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..')
export const binaryPath = process.env.ZELVORA_BINARY ?? join(repoRoot, 'build', 'zelvora-pos')
const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium'
const START_TIMEOUT_MS = 30_000

export interface StartOptions {
  /** Extra environment for the binary. */
  env?: Record<string, string>
  /** Use this data folder (kept after stop) instead of a fresh temporary one. */
  dataDir?: string
  /** Open a Chromium page on the app (default true). */
  page?: boolean
  /** A command the binary runs under, with its arguments (for example a limit: ['prlimit', '--nofile=256', '--']). */
  runUnder?: string[]
}

export type IpcAnswer = { ok: true; value: unknown } | { ok: false; error: string }

export interface App {
  page: Page
  url: string
  origin: string
  token: string
  pid: number
  dataDir: string
  consoleLines: string[]
  readonly output: string
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>
  post(cmd: string, args?: Record<string, unknown>): Promise<IpcAnswer>
  emit(event: string, payload?: unknown): Promise<void>
  stop(): Promise<void>
}

export const chromiumArgs = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-sandbox',
]

/** Starts the binary and resolves with its printed address once it serves. */
function startBinary(dataDir: string, env: Record<string, string>, runUnder: string[]) {
  const [program, ...args] = [...runUnder, binaryPath, '--serve', '--port', '0']
  const child = spawn(program, args, {
    env: {
      ...process.env,
      ASAN_OPTIONS: 'detect_leaks=0',
      ZELVORA_TEST_HOOKS: '1',
      ...env,
      ZELVORA_DATA_DIR: dataDir,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  const log = { text: '' }
  const url = new Promise<string>((resolveUrl, reject) => {
    const timer = setTimeout(() => reject(new Error(`no "serving on" line in time:\n${log.text}`)), START_TIMEOUT_MS)
    const onData = (chunk: Buffer) => {
      log.text += chunk.toString()
      const found = /serving on (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/.exec(log.text)
      if (found) {
        clearTimeout(timer)
        resolveUrl(found[1])
      }
    }
    child.stdout!.on('data', onData)
    child.stderr!.on('data', onData)
    child.once('exit', (code, signal) => {
      clearTimeout(timer)
      reject(new Error(`zelvora-pos ended before serving (${code ?? signal}):\n${log.text}`))
    })
  })
  return { child, log, url }
}

function stopBinary(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve()
  return new Promise((done) => {
    const force = setTimeout(() => child.kill('SIGKILL'), 10_000)
    child.once('exit', () => {
      clearTimeout(force)
      done()
    })
    child.kill('SIGTERM')
  })
}

async function openPage(browser: Browser, url: string, consoleLines: string[]): Promise<Page> {
  const page = await browser.newPage()
  page.on('console', (message) => consoleLines.push(`${message.type()}: ${message.text()}`))
  page.on('pageerror', (error) => consoleLines.push(`pageerror: ${error.message}`))
  await page.goto(url)
  await page.waitForFunction(() => window.__ZELVORA__ !== undefined)
  return page
}

export async function startApp(options: StartOptions = {}): Promise<App> {
  const ownDataDir = options.dataDir === undefined
  const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'zelvora-e2e-'))
  const started = startBinary(dataDir, options.env ?? {}, options.runUnder ?? [])
  let browser: Browser | null = null
  const cleanUp = async () => {
    await browser?.close().catch(() => undefined)
    await stopBinary(started.child)
    if (ownDataDir) rmSync(dataDir, { recursive: true, force: true })
  }
  try {
    const url = await started.url
    const address = new URL(url)
    const origin = address.origin
    const token = address.searchParams.get('token') ?? ''
    const consoleLines: string[] = []
    let page: Page | null = null
    if (options.page !== false) {
      browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumArgs })
      page = await openPage(browser, url, consoleLines)
    }
    const post = async (path: string, body: unknown) => {
      const response = await fetch(origin + path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Zelvora-Token': token },
        body: JSON.stringify(body),
      })
      if (!response.ok) throw new Error(`${path}: HTTP ${response.status} ${await response.text()}`)
      return response.json()
    }
    return {
      page: page as Page,
      url,
      origin,
      token,
      pid: started.child.pid ?? 0,
      dataDir,
      consoleLines,
      get output() {
        return started.log.text
      },
      invoke: async <T>(cmd: string, args: Record<string, unknown> = {}) => {
        if (!page) throw new Error('invoke needs the page; use post() with page: false')
        const answer = await page.evaluate(
          ([name, callArgs]) =>
            window.__ZELVORA__!.invoke(name, callArgs).then(
              (value) => ({ ok: true as const, value }),
              (error: unknown) => ({ ok: false as const, error }),
            ),
          [cmd, args] as const,
        )
        if (!answer.ok) throw answer.error
        return answer.value as T
      },
      post: (cmd, args = {}) => post('/ipc', { cmd, args }) as Promise<IpcAnswer>,
      emit: async (event, payload = null) => {
        await post('/test/emit', { event, payload })
      },
      stop: cleanUp,
    }
  } catch (error) {
    await cleanUp()
    throw error
  }
}
