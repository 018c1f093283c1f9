// The fixture of the sale screen's end-to-end test: a private cupsd whose receipt queue delivers
// each job to a listener of ours (so every job is seen apart, in order), the real binary pointed
// at it, first-run set-up done, and a small catalogue in the database.
import { spawnSync } from 'node:child_process'
import { chmodSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs'
import { createServer, type Server } from 'node:net'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { startApp, type App } from '../support/app'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..')
const cupsScript = join(root, 'tests/native/printing/private_cups.sh')
const rawPpd = join(root, 'tests/native/printing/cups/rawpass.ppd')
export const DB = 'sqlite:zelvora_pos_offline_v2.db'
export const QUEUE = 'receipt'

export interface SaleScreenApp {
  app: App
  cupsServer: string
  /** Every job the receipt queue delivered, in order. */
  jobs: Buffer[]
  sql<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>
  run(query: string, values?: unknown[]): Promise<void>
  stop(): Promise<void>
}

// Each connection of the queue's socket device is one job.
function jobListener(jobs: Buffer[]): Promise<{ server: Server; port: number }> {
  const server = createServer((socket) => {
    const parts: Buffer[] = []
    socket.on('data', (chunk) => parts.push(chunk))
    socket.on('end', () => {
      jobs.push(Buffer.concat(parts))
      socket.end()
    })
  })
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done({ server, port: (server.address() as { port: number }).port })))
}

export const PRODUCTS = [
  { id: 101, name: 'شاي أحمر', code: 'TEA', barcode: '6281000000017', price: 10, stock: 20 },
  { id: 102, name: 'قهوة عربية', code: 'COF', barcode: '6281000000024', price: 12.5, stock: 20 },
  { id: 103, name: 'كعكة الشوكولاتة بالبندق', code: 'CAKE', barcode: '6281000000031', price: 18, stock: 3 },
  { id: 104, name: 'ماء معدني', code: 'WAT', barcode: '6281000000048', price: 2, stock: 0 },
]

/** Sign-out and in again, as a cashier would, so the screen loads what went into the database. */
export async function signInAgain(page: App['page']): Promise<void> {
  await page.click('[data-test="pos-logout"]')
  await page.waitForSelector('[data-test="login-submit"]')
  await page.fill('[name="username"]', 'admin')
  await page.fill('[name="pin"]', '1234')
  await page.click('[data-test="login-submit"]')
  await page.waitForSelector('[data-test="pos-screen"]')
}

/** `env`: more of the program's environment (the web API fake's address, say). */
export async function startSaleScreenApp(env: Record<string, string> = {}): Promise<SaleScreenApp> {
  const dir = mkdtempSync(join(tmpdir(), 'zelvora-e2e-pos-'))
  const cupsDir = join(dir, 'cups')
  // The queue's filter runs as the user lp and must reach the folder.
  chmodSync(dir, 0o755)
  mkdirSync(cupsDir)
  const jobs: Buffer[] = []
  const { server, port } = await jobListener(jobs)
  const started = spawnSync('bash', [cupsScript, 'start', cupsDir], { encoding: 'utf8' })
  if (started.status !== 0) throw new Error('private cupsd: ' + started.stderr)
  const cupsServer = started.stdout.trim()
  const added = spawnSync('lpadmin', ['-p', QUEUE, '-E', '-v', `socket://127.0.0.1:${port}`, '-P', rawPpd], {
    env: { ...process.env, CUPS_SERVER: cupsServer },
    encoding: 'utf8',
  })
  if (added.status !== 0) throw new Error('lpadmin: ' + added.stderr)

  const stopAll = async (app?: App) => {
    await app?.stop()
    spawnSync('bash', [cupsScript, 'stop', cupsDir])
    server.close()
    rmSync(dir, { recursive: true, force: true })
  }
  let app: App | undefined
  try {
    app = await startApp({ env: { CUPS_SERVER: cupsServer, ...env } })
    const page = app.page
    await page.setViewportSize({ width: 1366, height: 768 })
    await page.waitForSelector('[data-test="setup-submit"]')
    await page.fill('[name="businessName"]', 'مطعم النخيل')
    await page.fill('[name="managerName"]', 'سارة')
    await page.fill('[name="username"]', 'admin')
    await page.fill('[name="pin"]', '1234')
    await page.fill('[name="pinConfirmation"]', '1234')
    await page.click('[data-test="setup-submit"]')
    await page.waitForSelector('[data-test="pos-screen"]')

    const invoke = app.invoke
    const sql = <T>(query: string, values: unknown[] = []) => invoke<T[]>('plugin:sql|select', { db: DB, query, values })
    const run = async (query: string, values: unknown[] = []) => {
      await invoke('plugin:sql|execute', { db: DB, query, values })
    }
    const at = new Date().toISOString()
    for (const p of PRODUCTS) {
      const payload = { id: p.id, name: p.name, code: p.code, barcode: p.barcode, price: p.price, type: 'standard', category_id: 1 }
      await run('INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?)', [
        p.id, p.name, p.code, p.barcode, p.price, JSON.stringify(payload), at,
      ])
      await run('INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (?, 1, ?, ?, ?)', [
        p.id, p.stock, at, at,
      ])
    }
    // Printing stays off until the printing test turns it on.
    await run(
      `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('printer_auto_print', '0', ?, ?), ('printer_open_cash_drawer', '0', ?, ?)`,
      [at, at, at, at],
    )
    const ready = app
    return { app: ready, cupsServer, jobs, sql, run, stop: () => stopAll(ready) }
  } catch (error) {
    await stopAll(app)
    throw error
  }
}
