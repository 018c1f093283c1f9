// A sale stored in one call must store what the usual way stores: the same run of sales over a
// real SQLite, once as it goes (the second sale of a handle on in one call where it can) and once
// with every sale on a handle of its own (each reads before it writes), compared row by row.
process.env.TZ = 'Asia/Riyadh'

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { resetDatabaseHandleForTests } from '../../src/data/database'
import { nextDocumentNumber } from '../../src/data/documentNumbers'
import { saveAuthSession } from '../../src/frame/auth/authSession'
import { assignCategoryToStation, createKitchenStation } from '../../src/kitchen'
import { createLocalSaleRecord, type SalePayload } from '../../src/pos'
import { storeScreenSale, type HeldSession, type ReceiptContext } from '../../src/pos/saleCompletion'
import type { SaleDraft } from '../../src/pos/salePayload'
import type { CartLine } from '../../src/pos'
import { addCategory, addProduct, salePayload, saleRequest } from './catalogue'

let env: FreshDatabase | null = null
const sqlite = () => env!.shell.sqlite()

// Calls through the shell, counted while a sale runs.
let calls = 0
function countCalls(): void {
  const shell = window.__ZELVORA__!
  const invoke = shell.invoke.bind(shell)
  shell.invoke = (cmd, args, options) => {
    calls++
    return invoke(cmd, args, options)
  }
}

async function shop(): Promise<void> {
  env = await freshDatabase()
  countCalls()
  addCategory(sqlite(), 10, 'Grill')
  addCategory(sqlite(), 11, 'Drinks')
  addProduct(sqlite(), { id: 1, name: 'Burger', category: 10, stock: 50 })
  addProduct(sqlite(), { id: 2, name: 'Cola', category: 11, stock: 50 })
  addProduct(sqlite(), { id: 3, name: 'Mug', category: 11, stock: 2 })
  addProduct(sqlite(), { id: 4, name: 'Delivery', category: 11, type: ' SERVICE ', stock: null })
  addProduct(sqlite(), { id: 5, name: 'Service kit', category: 11, stock: 50 })
  addProduct(sqlite(), { id: 6, name: 'Tray', category: 11, stock: null })
  addProduct(sqlite(), { id: 7, name: 'Plate', category: 11, stock: 50 })
  // a service that has a stock row all the same
  addProduct(sqlite(), { id: 8, name: 'Cleaning', category: 11, type: 'Service', stock: 10 })
  const station = await createKitchenStation({ name: 'Grill' })
  await assignCategoryToStation(10, station.id)
}

// Every row a sale touches, in row order, with ids and UUIDs named by their first appearance.
function dump(): string {
  const tables = {
    sales: 'SELECT * FROM sales ORDER BY rowid',
    sale_items: 'SELECT * FROM sale_items ORDER BY id',
    product_warehouses: 'SELECT * FROM product_warehouses ORDER BY product_id, warehouse_id',
    document_sequences: 'SELECT * FROM document_sequences ORDER BY document_type',
    kitchen_orders: 'SELECT * FROM kitchen_orders ORDER BY rowid',
    kitchen_order_items: 'SELECT * FROM kitchen_order_items ORDER BY rowid',
  }
  const text = Object.entries(tables)
    .flatMap(([name, query]) => sqlite().prepare(query).all().map((row) => `${name} ${JSON.stringify(row)}`))
    .join('\n')
  const names = new Map<string, string>()
  return text.replace(/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/g, (uuid) => {
    if (!names.has(uuid)) names.set(uuid, `<id ${names.size + 1}>`)
    return names.get(uuid)!
  })
}

type Step = SalePayload | (() => unknown)

interface Run {
  outcomes: string[]
  /** The calls of each sale. */
  calls: number[]
  rows: string[]
}

// The same steps on a fresh shop, each a second later than the one before.
// Starts a few seconds before local midnight unless told otherwise.
async function run(steps: Step[], eachOnItsOwnHandle: boolean, start = '2026-03-01T20:59:57.000Z'): Promise<Run> {
  let at = Date.parse(start)
  vi.setSystemTime(at)
  await shop()
  const outcomes: string[] = []
  const counted: number[] = []
  for (const step of steps) {
    vi.setSystemTime((at += 1000))
    if (typeof step === 'function') {
      await step()
      continue
    }
    if (eachOnItsOwnHandle) resetDatabaseHandleForTests()
    calls = 0
    try {
      const sale = await createLocalSaleRecord(saleRequest(step))
      outcomes.push(`${sale.reference} #${sale.orderNumber} ${sale.payload.length}`)
    } catch (error) {
      outcomes.push(`refused: ${(error as Error).message}`)
    }
    counted.push(calls)
  }
  const rows = dump().split('\n')
  env!.shell.dispose()
  env = null
  return { outcomes, calls: counted, rows }
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  env?.shell.dispose()
  env = null
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const plain = (extra: Partial<SalePayload> = {}) => salePayload([{ product: 2, qty: 2 }, { product: 7 }], extra)

describe('a sale in one call', () => {
  test('stores the rows the usual way stores, through refusals, guesses gone wrong and a new day', async () => {
    const steps: Step[] = [
      salePayload([{ product: 1, qty: 2, note: 'no onion' }, { product: 2 }]),
      salePayload([{ product: 2, qty: 3, price: 12.5 }, { product: 1 }], { order_type: 'dine_in', guest_count: 0, table_name: 'T4' }),
      plain(),
      // the next day (local time): the order number starts again
      plain(),
      plain(),
      // a service line is neither checked nor decremented; a stocked product named a service is
      salePayload([{ product: 4 }, { product: 2 }]),
      plain(),
      salePayload([{ product: 5 }, { product: 2 }]),
      plain(),
      salePayload([{ product: 2 }, { product: 8, qty: 30 }]),
      plain(),
      // refusals keep their gap in the numbering
      salePayload([{ product: 3, qty: 3 }]),
      plain(),
      salePayload([{ product: 6 }]),
      salePayload([{ product: 99 }]),
      salePayload([{ product: 2, qty: 0 }]),
      plain(),
      // another writer took a number; the stock changed behind the page
      () => nextDocumentNumber('sale'),
      plain(),
      () => sqlite().prepare('UPDATE product_warehouses SET quantity = 1 WHERE product_id = 2').run(),
      plain(),
      () => sqlite().prepare('UPDATE product_warehouses SET quantity = 40 WHERE product_id = 2').run(),
      plain(),
      // a given order number, a line without its own VAT rate, one product on two lines
      plain({ order_number: 40 }),
      plain(),
      { ...plain(), tax_rate: [15] },
      salePayload([{ product: 2 }, { product: 2 }]),
      plain(),
      // a day's order number changed behind the page
      () => sqlite().prepare('UPDATE sales SET order_number = 90 WHERE rowid = (SELECT MAX(rowid) FROM sales)').run(),
      plain(),
      // the counter's prefix changed
      () => sqlite().prepare("UPDATE document_sequences SET prefix = 'SAL' WHERE document_type = 'sale'").run(),
      plain(),
      plain(),
    ]
    const quick = await run(steps, false)
    const usual = await run(steps, true)
    expect(quick.outcomes).toEqual(usual.outcomes)
    expect(quick.rows).toEqual(usual.rows)
    expect(quick.outcomes.filter((o) => o.startsWith('refused'))).toHaveLength(5)
    // One call where the guesses held; the usual reads and write after the first sale, a new
    // day, a refusal, a given order number or a line the batch cannot assume; one more where a
    // guess went wrong inside the batch (a service, another writer's number, the stock, the
    // day's order number, the prefix). The first sale also asks for the project columns, a kitchen sale adds its order.
    expect(quick.calls).toEqual([4, 2, 2, 1, 1, 3, 1, 3, 1, 3, 1, 3, 2, 3, 2, 2, 2, 3, 3, 2, 1, 2, 2, 2, 1, 3, 3, 1])
  })

  test('a kitchen line adds only the kitchen order call', async () => {
    const quick = await run([plain(), salePayload([{ product: 1 }, { product: 2 }]), plain()], false, '2026-03-01T09:00:00.000Z')
    expect(quick.calls.slice(1)).toEqual([2, 1])
    expect(quick.rows.filter((row) => row.startsWith('kitchen_orders '))).toHaveLength(1)
  })

  test('logs the reference it stores once, also when its guess went wrong', async () => {
    const quick = await run([plain(), plain(), () => nextDocumentNumber('sale'), plain()], false, '2026-03-01T09:00:00.000Z')
    const logged = vi
      .mocked(console.log)
      .mock.calls.filter(([text]) => text === 'Document reference generated:')
      .map(([, detail]) => (detail as { reference: string }).reference)
    const stored = quick.outcomes.map((outcome) => outcome.split(' ')[0])
    // the third reference is the other writer's
    expect(logged).toEqual([stored[0], stored[1], expect.any(String), stored[2]])
    expect(new Set(logged).size).toBe(4)
  })
})

const line = (id: number, quantity: number): CartLine => ({
  id, name: `P${id}`, code: `C${id}`, price: 4, quantity, kitchen_note: '', warehouse_id: 1, warehouse_stock: 50,
})

function draft(): SaleDraft {
  return {
    lines: [line(1, 1), line(2, 2)],
    discount: { type: 'fixed', value: 0 },
    vat: { enabled: true, rate: 15, prices_include_tax: false },
    warehouseId: 1, customerId: null, orderType: 'takeaway', tableName: '', guests: 1,
    paidAmount: 100, paymentMode: 'Credit Card', paymentNote: '',
  }
}

const SIGNED_IN = { token: 'tok', user_id: 1, user_name: 'Sara', tenant_id: 'offline', domain: 'offline.invalid' }

// The screen's confirms, holding `session` (what the screen read at start) or none.
async function confirms(held: HeldSession | null, between: Array<() => unknown>): Promise<Run> {
  let at = Date.parse('2026-03-01T09:00:00.000Z')
  vi.setSystemTime(at)
  await shop()
  await saveAuthSession(SIGNED_IN)
  const outcomes: string[] = []
  const counted: number[] = []
  for (const step of [() => {}, ...between]) {
    vi.setSystemTime((at += 1000))
    await step()
    const d = draft()
    const context: ReceiptContext = {
      warehouse: { id: 1, name: 'Main' }, customer: null, lines: d.lines, lineName: (l) => String(l.name),
      cashCustomerName: 'عميل نقدي', session: held,
    }
    calls = 0
    try {
      const sale = await storeScreenSale(d, context)
      outcomes.push(`${sale.reference} #${sale.orderNumber}`)
    } catch (error) {
      outcomes.push(`refused: ${(error as Error).message}`)
    }
    counted.push(calls)
  }
  const rows = dump().split('\n')
  env!.shell.dispose()
  env = null
  return { outcomes, calls: counted, rows }
}

describe("the sale screen's confirm", () => {
  const held = { tenant_id: 'offline', domain: 'offline.invalid' }
  const between = [
    () => {},
    // signed in again elsewhere: the latest session names another tenant
    () => saveAuthSession({ ...SIGNED_IN, tenant_id: 'branch-2' }),
    () => {},
    () => saveAuthSession(SIGNED_IN),
    () => {},
    // signed out: nothing is stored
    () => sqlite().prepare('DELETE FROM auth_session').run(),
  ]

  test('checks its held session in the sale batch and stores what reading it first stores', async () => {
    const quick = await confirms(held, between)
    const usual = await confirms(null, between)
    expect(quick.outcomes).toEqual(usual.outcomes)
    expect(quick.rows).toEqual(usual.rows)
    expect(quick.outcomes.at(-1)).toBe('refused: common.loginSessionMissing')
    expect(quick.rows.filter((row) => row.includes('"tenant_id":"branch-2"'))).toHaveLength(2)
    // The session's own read saved, and one call more when the latest session is another.
    expect(quick.calls.map((n, i) => n - usual.calls[i])).toEqual([0, -1, 2, 2, -1, -1, 1])
  })
})
