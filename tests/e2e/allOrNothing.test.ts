// The fault sweep over document writes: each document the page writes with the data layer's
// all-or-nothing helper is written through the real program's SQL service while a wrapper over
// that service makes the k-th statement of the document's batch fail, for k = 1, 2, … until the
// write goes through. After every failed write the database must hold none of the document (the
// number it drew is allowed to stay used); after the one that goes through, the whole of it.
// A document that lands later adds one row to `documents`.
import Database from 'better-sqlite3'
import { join } from 'node:path'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { startApp, type App } from './support/app'
import type { ShellInterface } from '../../ui/src/bridge/shellInterface'
import { DATABASE_FILE, getDatabase, resetDatabaseHandleForTests } from '../../ui/src/data/database'
import { initializeDatabase } from '../../ui/src/data/initializeDatabase'
import { createLocalSale, ensureSaleProjectColumns } from '../../ui/src/pos'
import { createExpense, createPurchase, openShift } from '../../ui/src/backoffice'
import { createDebitNote, createSaleReturn } from '../../ui/src/documents'
import { addCategory, addProduct, salePayload, saleRequest, stockOf } from '../../ui/tests/pos/catalogue'

const FAULT = 'SELECT * FROM zelvora_injected_fault'
const FAULT_TEXT = 'no such table: zelvora_injected_fault'

interface DocumentWrite {
  name: string
  /** What the document needs, written before the sweep (straight into the file, or by services). */
  prepare(db: Database.Database): Promise<void>
  /** The document's write, through the page's own service. */
  write(): Promise<unknown>
  /** Which of the write's all-or-nothing batches is the document's (0: the first). */
  batch?: number
  /** The whole document after the write that went through. */
  stored(db: Database.Database): void
}

const count = (db: Database.Database, table: string) =>
  (db.prepare(`SELECT count(*) AS n FROM ${table}`).get() as { n: number }).n

async function catalogue(db: Database.Database): Promise<void> {
  addCategory(db, 10, 'Drinks')
  addProduct(db, { id: 1, name: 'Tea', category: 10, stock: 20 })
  addProduct(db, { id: 2, name: 'Cake', category: 10, stock: 20 })
  await ensureSaleProjectColumns(await getDatabase())
}

let shiftId = ''
const openShiftAt100 = async () => {
  shiftId = (await openShift({ user_id: 3, opening_cash: 100, warehouse_id: 1 })).id
}
const expectedCash = (db: Database.Database) =>
  (db.prepare('SELECT expected_cash AS cash FROM shifts WHERE id = ?').get(shiftId) as { cash: number }).cash

const documents: DocumentWrite[] = [
  {
    name: 'a sale: its row, its lines and their stock decrements',
    prepare: catalogue,
    write: () => createLocalSale(saleRequest(salePayload([{ product: 1, qty: 2 }, { product: 2, qty: 3 }]))),
    batch: 1, // the first batch only draws the number and reads the stock
    stored(db) {
      expect([count(db, 'sales'), count(db, 'sale_items'), stockOf(db, 1), stockOf(db, 2)]).toEqual([1, 2, 18, 17])
    },
  },
  {
    name: 'a received purchase: its row, its lines and the stock they add',
    prepare: catalogue,
    write: () =>
      createPurchase({
        warehouse_id: 1,
        items: [
          { product_id: 1, quantity: 5, unit_cost: 3, discount: 0, tax_rate: 15 },
          { product_id: 2, quantity: 4, unit_cost: 2, discount: 0, tax_rate: 15 },
        ],
      }),
    stored(db) {
      expect([count(db, 'purchases'), count(db, 'purchase_items'), stockOf(db, 1), stockOf(db, 2)]).toEqual([1, 2, 25, 24])
    },
  },
  {
    name: 'a sale return: its row, its lines, the stock back and its credit note',
    async prepare(db) {
      await catalogue(db)
      await createLocalSale(saleRequest(salePayload([{ product: 1, qty: 4 }, { product: 2, qty: 1 }])))
    },
    write: async () => {
      const sale = (await (await getDatabase()).select<{ id: string }>('SELECT id FROM sales'))[0]
      return createSaleReturn({
        sale_id: sale.id,
        warehouse_id: 1,
        refund_method: 'card',
        items: [{ product_id: 1, quantity: 2 }, { product_id: 2, quantity: 1 }],
      })
    },
    stored(db) {
      expect([count(db, 'sale_returns'), count(db, 'sale_return_items'), count(db, 'credit_notes')]).toEqual([1, 2, 1])
      expect([stockOf(db, 1), stockOf(db, 2)]).toEqual([18, 20])
    },
  },
  {
    name: 'a debit note paid in cash: its row, its lines and the cash it brings into the shift',
    async prepare(db) {
      await catalogue(db)
      await createLocalSale(saleRequest(salePayload([{ product: 1, qty: 2 }, { product: 2, qty: 1 }])))
      await openShiftAt100()
    },
    write: async () => {
      const lines = await (await getDatabase()).select<{ id: number }>('SELECT id FROM sale_items ORDER BY id')
      return createDebitNote({
        sale_id: (await (await getDatabase()).select<{ id: string }>('SELECT id FROM sales'))[0].id,
        reason: 'price correction',
        payment_method: 'cash',
        shift_id: shiftId,
        items: lines.map((line) => ({ sale_item_id: line.id, quantity: 1, unit_price: 2 })),
      })
    },
    stored(db) {
      // The shift's opening is a movement too.
      expect([count(db, 'debit_notes'), count(db, 'debit_note_items'), count(db, 'cash_movements')]).toEqual([1, 2, 2])
      expect(expectedCash(db)).toBeGreaterThan(100)
    },
  },
  {
    name: 'an expense paid in cash: its row and the cash it takes from the shift',
    prepare: openShiftAt100,
    write: () => createExpense({ category: 'rent', amount: 40, payment_method: 'cash', shift_id: shiftId }),
    stored(db) {
      expect([count(db, 'expenses'), count(db, 'cash_movements'), expectedCash(db)]).toEqual([1, 2, 60])
    },
  },
]

// Every row of every table but the numbering, in a form that compares whole.
function contents(db: Database.Database): Record<string, string[]> {
  const tables = db
    .prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name <> 'document_sequences'")
    .all() as Array<{ name: string }>
  return Object.fromEntries(
    tables.map(({ name }) => [name, (db.prepare(`SELECT * FROM "${name}"`).all() as unknown[]).map((row) => JSON.stringify(row)).sort()]),
  )
}

// The page's shell over POST /ipc, with the fault: while `faultAt` is set, the statement at that
// place (1-based) of the chosen batch is replaced by one that fails when the batch runs it. A batch
// sent straight after the faulted one is its retry and meets the same fault where it reaches it.
class FaultyShell implements ShellInterface {
  platform = 'linux'
  serverApiBase = ''
  faultAt: number | null = null
  batchWanted = 0
  batchesSeen = 0
  faulted = false
  batchLength = 0
  retryLength: number | null = null

  constructor(private readonly app: App) {}

  async invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    let sent = args
    if (cmd === 'plugin:sql|batch') {
      const index = this.batchesSeen++
      const retry = this.faulted && index === this.batchWanted + 1
      if (index === this.batchWanted || retry) {
        const statements = [...(args.statements as Array<{ query: string; values: unknown[] }>)]
        if (retry) this.retryLength = statements.length
        else this.batchLength = statements.length
        if (this.faultAt !== null && this.faultAt <= statements.length) {
          statements[this.faultAt - 1] = { query: FAULT, values: [] }
          this.faulted = true
          sent = { ...args, statements }
        }
      }
    }
    const answer = await this.app.post(cmd, sent)
    if (!answer.ok) throw answer.error
    return answer.value
  }
  transformCallback() {
    return 0
  }
  unregisterCallback() {}
}

const globals = globalThis as unknown as { window?: { __ZELVORA__?: ShellInterface } }
let app: App
let file: Database.Database

beforeEach(async () => {
  app = await startApp({ page: false })
  globals.window ??= {}
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(async () => {
  file?.close()
  delete globals.window!.__ZELVORA__
  resetDatabaseHandleForTests()
  vi.restoreAllMocks()
  await app.stop()
})

describe('a document written all or nothing is stored whole or not at all', () => {
  test.each(documents)('$name', async (document) => {
    const shell = new FaultyShell(app)
    globals.window!.__ZELVORA__ = shell
    resetDatabaseHandleForTests()
    await initializeDatabase()
    file = new Database(join(app.dataDir, DATABASE_FILE))
    await document.prepare(file)
    const before = contents(file)

    for (let k = 1; ; ++k) {
      shell.faultAt = k
      shell.batchWanted = document.batch ?? 0
      shell.batchesSeen = 0
      shell.faulted = false
      shell.retryLength = null
      let failure: unknown = null
      await document.write().catch((error: unknown) => (failure = error))
      if (!shell.faulted) {
        expect(failure, 'the write with no fault').toBeNull()
        expect(k - 1, 'statements swept').toBe(shell.batchLength)
        document.stored(file)
        return
      }
      if (failure === null) {
        // Only reads trailing the document may fail without failing it: its retry leaves them out.
        expect(shell.retryLength, `fault at ${k} without a retry`).not.toBeNull()
        expect(k, 'the fault fell past the retried document').toBeGreaterThan(shell.retryLength!)
        document.stored(file)
        return
      }
      expect(String(failure instanceof Error ? failure.message : failure), `fault at ${k}`).toContain(FAULT_TEXT)
      expect(contents(file), `nothing stored with the fault at statement ${k}`).toEqual(before)
    }
  })
})
