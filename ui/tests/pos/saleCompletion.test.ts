// A confirmed sale from the sale screen over a real SQLite: the stored sale, the order number,
// the drawer, and the rule that nothing after the sale is stored can turn it into a failure.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { saveAuthSession } from '../../src/frame/auth/authSession'
import { FrameError } from '../../src/frame/messages'
import { savePrinterSettings, printerSettingsDefaults, CASH_DRAWER_PULSE } from '../../src/printing'
import { storeScreenSale, type ReceiptContext } from '../../src/pos/saleCompletion'
import { buildSalePayload, type SaleDraft } from '../../src/pos/salePayload'
import type { CartLine } from '../../src/pos'
import { addProduct, stockOf } from './catalogue'

let env: FreshDatabase
let jobs: number[][]
const sqlite = () => env.shell.sqlite()
const count = (table: string) => (sqlite().prepare(`SELECT COUNT(*) AS n FROM ${table}`).get() as { n: number }).n

const line = (id: number, price: number, quantity: number): CartLine => ({
  id, name: `P${id}`, code: `C${id}`, price, quantity, kitchen_note: '', warehouse_id: 1, warehouse_stock: 10,
})

function draft(changes: Partial<SaleDraft> = {}): SaleDraft {
  return {
    lines: [line(1, 2.5, 1), line(2, 2.5, 1)],
    discount: { type: 'fixed', value: 0 },
    vat: { enabled: true, rate: 15, prices_include_tax: false },
    warehouseId: 1, customerId: null, orderType: 'takeaway', tableName: '', guests: 1,
    paidAmount: 5.76, paymentMode: 'Cash', paymentNote: '',
    ...changes,
  }
}

const context = (lines: CartLine[]): ReceiptContext => ({
  warehouse: { id: 1, name: 'Main' }, customer: null, lines, lineName: (l) => String(l.name), cashCustomerName: 'عميل نقدي',
})
const sell = (d: SaleDraft = draft()) => storeScreenSale(d, context([...d.lines]))

beforeEach(async () => {
  env = await freshDatabase()
  jobs = []
  env.shell.handle('print_raw', (args) => {
    jobs.push(args.data as number[])
    return null
  })
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  addProduct(sqlite(), { id: 1, name: 'Tea', stock: 10 })
  addProduct(sqlite(), { id: 2, name: 'Cake', stock: 10 })
  await saveAuthSession({ token: 'tok', user_id: 1, user_name: 'Sara', tenant_id: 'offline', domain: 'offline.invalid' })
  // Receipts need a canvas, which the end-to-end tests have; here only the drawer is sent.
  await savePrinterSettings({ ...printerSettingsDefaults, printer_name: 'till', auto_print: false, open_cash_drawer: true })
})
afterEach(() => {
  vi.restoreAllMocks()
  env.shell.dispose()
})

describe('a sale confirmed on the screen', () => {
  test('is stored as paid in full for the total the screen shows, with its order number and stock', async () => {
    const first = await sell()
    expect(first).toMatchObject({ orderNumber: 1, reference: 'INV-000001' })
    const row = sqlite().prepare('SELECT * FROM sales WHERE id = ?').get(first.saleId) as Record<string, unknown>
    expect(row).toMatchObject({ grand_total: 5.76, paid_amount: 5.76, payment_status: 4, order_number: 1, tenant_id: 'offline' })
    expect(JSON.parse(String(row.payload))).toMatchObject({ order_number: 1, tax: [0.38, 0.38], grand_total: 5.76 })
    expect([stockOf(sqlite(), 1), stockOf(sqlite(), 2)]).toEqual([9, 9])
    // A cash sale opens the drawer even with automatic printing off.
    expect(jobs).toEqual([[...CASH_DRAWER_PULSE]])

    const second = await sell(draft({ paymentMode: 'Credit Card', paidAmount: 0 }))
    expect(second).toMatchObject({ orderNumber: 2, reference: 'INV-000002' })
    expect(sqlite().prepare('SELECT payment_status FROM sales WHERE id = ?').get(second.saleId)).toEqual({ payment_status: 1 })
    expect(jobs).toHaveLength(1)
  })

  test("draws the day's next order number with the sale and keeps the record as the screen built it", async () => {
    const earlier = await sell()
    sqlite().prepare('UPDATE sales SET order_number = 6 WHERE id = ?').run(earlier.saleId)
    const sale = await sell()
    expect(sale).toMatchObject({ orderNumber: 7, reference: 'INV-000002' })
    const row = sqlite().prepare('SELECT order_number, payload FROM sales WHERE id = ?').get(sale.saleId) as { order_number: number; payload: string }
    const stored = JSON.parse(row.payload)
    expect([row.order_number, stored.order_number]).toEqual([7, 7])
    expect(Object.keys(stored)).toEqual([...Object.keys(buildSalePayload(draft())), 'order_number', 'local_sale_id', 'reference_no'])
  })

  test('without a session nothing is stored', async () => {
    sqlite().exec('DELETE FROM auth_session')
    await expect(sell()).rejects.toEqual(new FrameError('common.loginSessionMissing'))
    expect(count('sales')).toBe(0)
  })

  test('a refusal of sale creation stores nothing and is passed on', async () => {
    await expect(sell(draft({ lines: [line(1, 2.5, 11)] }))).rejects.toThrow('الكمية المطلوبة من Tea غير متوفرة')
    expect(count('sales')).toBe(0)
  })

  test('failures after the sale is stored are logged and the sale is answered as stored', async () => {
    sqlite().exec(`CREATE TRIGGER refuse_update BEFORE UPDATE ON sales BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END`)
    env.shell.handle('print_raw', () => {
      throw 'فشل إرسال البيانات إلى الطابعة'
    })
    const sale = await sell()
    expect(sale).toMatchObject({ orderNumber: 1, reference: 'INV-000001' })
    expect(count('sales')).toBe(1)
    expect(console.error).toHaveBeenCalledWith('Offline ZATCA processing failed:', expect.anything())
    expect(console.error).toHaveBeenCalledWith('Cash drawer open failed:', expect.anything())
  })
})
