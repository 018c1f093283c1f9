// Sale creation over a real SQLite: numbering, stock checks and decrements, the atomic write and
// the kitchen order. The local day is pinned to Riyadh (UTC+3) so that a sale after local midnight
// carries the previous UTC date.
process.env.TZ = 'Asia/Riyadh'

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { emptyDatabase, freshDatabase, type FreshDatabase } from '../support/database'
import { createLocalSale, createLocalSaleRecord, ensureSaleProjectColumns, getLocalSale, type SalePayload } from '../../src/pos'
import { assignCategoryToStation, createKitchenStation } from '../../src/kitchen'
import { addCategory, addProduct, salePayload, saleRequest, stockOf } from './catalogue'

let env: FreshDatabase
const sqlite = () => env.shell.sqlite()
const count = (table: string) =>
  (sqlite().prepare(`SELECT COUNT(*) AS n FROM ${table}`).get() as { n: number }).n
const sell = (payload: SalePayload) => createLocalSale(saleRequest(payload))
const referenceOf = async (saleId: string) =>
  JSON.parse((await getLocalSale(saleId))!.payload).reference_no as string

beforeEach(async () => {
  env = await freshDatabase()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  addCategory(sqlite(), 10, 'Grill')
  addCategory(sqlite(), 11, 'Drinks')
  addCategory(sqlite(), 12, 'Retail')
  addProduct(sqlite(), { id: 1, name: 'Burger', category: 10, stock: 5 })
  addProduct(sqlite(), { id: 2, name: 'Cola', category: 11, stock: 5 })
  addProduct(sqlite(), { id: 3, name: 'Mug', category: 12, stock: 5 })
})
afterEach(() => {
  env.shell.dispose()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('storing a sale', () => {
  test('the first sale is INV-000001 with order number 1, its lines and its stock decrements', async () => {
    const payload = salePayload([{ product: 1, qty: 2, price: 12.5, note: 'no onion' }, { product: 3 }])
    const original = structuredClone(payload)
    const saleId = await sell(payload)

    const sale = (await getLocalSale(saleId))!
    expect(sale).toMatchObject({
      id: saleId, tenant_id: 't1', domain: 'shop.test', warehouse_id: 1, customer_id: null,
      order_number: 1, total_qty: 3, payment_mode: 'Cash', payment_status: 4, sale_status: 1,
      sync_status: 'synced', zatca_status: 'not_required', server_id: null,
    })
    expect(sale.created_at).toBe(sale.updated_at)
    expect(sale.synced_at).toBe(sale.created_at)
    const stored = JSON.parse(sale.payload)
    expect(stored).toMatchObject({ reference_no: 'INV-000001', local_sale_id: saleId, order_number: 1 })
    expect(payload).toEqual(original)

    const lines = sqlite()
      .prepare('SELECT product_id, quantity, unit_price, subtotal, payload FROM sale_items WHERE sale_id = ? ORDER BY id')
      .all(saleId) as Array<{ product_id: number; quantity: number; unit_price: number; subtotal: number; payload: string }>
    expect(lines.map((l) => [l.product_id, l.quantity, l.unit_price, l.subtotal])).toEqual([
      [1, 2, 12.5, 25],
      [3, 1, 10, 10],
    ])
    expect(JSON.parse(lines[0].payload)).toEqual({
      product_id: 1, qty: 2, net_unit_price: 12.5, subtotal: 25, discount: 0, tax_rate: 15,
      tax: 3.75, sale_unit: 'pcs', product_code: '', product_batch_id: null, imei_number: '',
      notes: 'no onion',
    })
    expect([stockOf(sqlite(), 1), stockOf(sqlite(), 3)]).toEqual([3, 4])
    expect(count('cash_movements') + count('sale_payments') + count('audit_logs')).toBe(0)
  })

  test('missing elements take their defaults: one piece, computed tax, a customer id of 0 stores null', async () => {
    const saleId = await sell({ product_id: [1], net_unit_price: [20], warehouse_id: 1, customer_id: 0 })
    expect((await getLocalSale(saleId))!.customer_id).toBeNull()
    const line = JSON.parse((sqlite().prepare('SELECT payload FROM sale_items').get() as { payload: string }).payload)
    expect(line).toMatchObject({ qty: 1, subtotal: 20, discount: 0, tax_rate: 0, tax: 0, sale_unit: 'n/a', notes: null })
    expect(stockOf(sqlite(), 1)).toBe(4)
  })

  test('a payload without a line list stores a numbered sale with no items', async () => {
    const saleId = await sell({ product_id: 'none', warehouse_id: 1 })
    expect(await referenceOf(saleId)).toBe('INV-000001')
    expect((await getLocalSale(saleId))!.order_number).toBe(1)
    expect(count('sale_items') + count('kitchen_orders')).toBe(0)
  })

  test.each([
    ['a quantity above the stock', [{ product: 1, qty: 6 }], 1, 'الكمية المطلوبة من Burger غير متوفرة'],
    ['an unknown product', [{ product: 99 }], 1, 'المنتج رقم 99 غير موجود'],
    ['warehouse 0', [{ product: 1 }], 0, 'المستودع غير محدد'],
    ['a quantity of 0', [{ product: 1, qty: 0 }], 1, 'بيانات المنتج غير صحيحة'],
    ['a product without stock row', [{ product: 4 }], 1, 'المنتج Lamp غير موجود في المستودع'],
  ])('%s is refused, stores nothing and burns its number', async (_, lines, warehouse, message) => {
    addProduct(sqlite(), { id: 4, name: 'Lamp', stock: null })
    await sell(salePayload([{ product: 2 }]))
    await expect(sell(salePayload(lines, { warehouse_id: warehouse }))).rejects.toThrow(message)
    expect([count('sales'), count('sale_items'), stockOf(sqlite(), 1), stockOf(sqlite(), 2)]).toEqual([1, 1, 5, 4])
    expect(await referenceOf(await sell(salePayload([{ product: 2 }])))).toBe('INV-000003')
  })

  test('a failure in the middle of the write leaves no sale, no line and no stock change', async () => {
    sqlite().exec(`CREATE TRIGGER refuse_mug BEFORE INSERT ON sale_items WHEN NEW.product_id = 3
                   BEGIN SELECT RAISE(ABORT, 'disk full'); END`)
    await expect(sell(salePayload([{ product: 1 }, { product: 3 }]))).rejects.toThrow('disk full')
    expect([count('sales'), count('sale_items'), stockOf(sqlite(), 1), stockOf(sqlite(), 3)]).toEqual([0, 0, 5, 5])
    expect(console.error).toHaveBeenCalledWith('Create local sale database error:', expect.anything())
  })

  test.each([
    ['SERVICE', false],
    [' Service ', false],
    ['service installments', true],
  ])('a product of type %j is stock-checked: %s', async (type, checked) => {
    addProduct(sqlite(), { id: 5, name: 'Repair', type, stock: checked ? 1 : null })
    const sale = sell(salePayload([{ product: 5, qty: checked ? 2 : 3 }]))
    if (checked) await expect(sale).rejects.toThrow('الكمية المطلوبة من Repair غير متوفرة')
    else await expect(sale).resolves.toEqual(expect.any(String))
    expect(stockOf(sqlite(), 5)).toBe(checked ? 1 : undefined)
  })

  test('two lines of one product each within stock are accepted and may take it below zero', async () => {
    await sell(salePayload([{ product: 1, qty: 4 }, { product: 1, qty: 3 }]))
    expect(stockOf(sqlite(), 1)).toBe(-2)
  })

  // The reference and the reads share one call; these are the paths around it.
  test('a read that fails still burns the number, and a vanished counter starts again at 1', async () => {
    sqlite().exec('ALTER TABLE product_warehouses RENAME TO kept_stock')
    await expect(sell(salePayload([{ product: 1 }]))).rejects.toThrow('no such table: product_warehouses')
    expect(console.error).toHaveBeenCalledWith('Create local sale database error:', expect.anything())
    sqlite().exec('ALTER TABLE kept_stock RENAME TO product_warehouses')
    expect(await referenceOf(await sell(salePayload([{ product: 1 }])))).toBe('INV-000002')

    sqlite().exec("DELETE FROM document_sequences WHERE document_type = 'sale'")
    expect(await referenceOf(await sell(salePayload([{ product: 1 }])))).toBe('INV-000001')
    expect(sqlite().prepare("SELECT next_number FROM document_sequences WHERE document_type = 'sale'").get())
      .toEqual({ next_number: 2 })
    expect([count('sales'), stockOf(sqlite(), 1)]).toEqual([2, 3])
  })

  test('a number another document takes between the read and the write is never shared', async () => {
    const shell = window.__ZELVORA__!
    const invoke = shell.invoke.bind(shell)
    let taken = false
    shell.invoke = async (cmd, args, options) => {
      const answer = await invoke(cmd, args, options)
      const reads = JSON.stringify(args.statements ?? '').includes('FROM document_sequences')
      if (cmd === 'plugin:sql|batch' && reads && !taken) {
        taken = true
        sqlite().exec("UPDATE document_sequences SET next_number = next_number + 1 WHERE document_type = 'sale'")
      }
      return answer
    }
    const saleId = await sell(salePayload([{ product: 1 }]))
    shell.invoke = invoke
    expect(taken).toBe(true)
    expect(await referenceOf(saleId)).toBe('INV-000002')
    expect([count('sales'), count('sale_items'), stockOf(sqlite(), 1)]).toEqual([1, 1, 4])
    expect(await referenceOf(await sell(salePayload([{ product: 1 }])))).toBe('INV-000003')
    expect(console.error).not.toHaveBeenCalled()
  })

  // A caller's statements ride in the sale's batch; their failure leaves them out, never the sale.
  test.each([
    ['answer', "SELECT value FROM app_settings WHERE key = 'language'", [[{ value: 'ar' }]]],
    ['fail', 'UPDATE no_such_table SET x = 1', undefined],
  ])('statements alongside the sale that %s', async (_, query, answered) => {
    sqlite().exec("INSERT OR REPLACE INTO app_settings (key, value, created_at, updated_at) VALUES ('language', 'ar', '', '')")
    const seen: string[] = []
    const sale = await createLocalSaleRecord(saleRequest(salePayload([{ product: 1 }])), {
      alongside: (saleId) => {
        seen.push(saleId)
        return [{ query, rows: true }]
      },
    })
    expect(seen).toEqual([sale.id])
    expect(sale.alongside).toEqual(answered)
    expect([sale.reference, count('sales'), count('sale_items'), stockOf(sqlite(), 1)]).toEqual(['INV-000001', 1, 1, 4])
    expect(console.error).not.toHaveBeenCalled()
  })

  test('an unknown project is refused', async () => {
    await expect(sell(salePayload([{ product: 1 }], { project_id: ' p-1 ' }))).rejects.toThrow('المشروع المحدد غير موجود')
    expect(count('sales')).toBe(0)
  })
})

describe('daily order numbers', () => {
  test('count per local day and start again at 1 after local midnight', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    const orderAt = async (iso: string) => {
      vi.setSystemTime(new Date(iso))
      return (await getLocalSale(await sell(salePayload([{ product: 2 }]))))!.order_number
    }
    expect(await orderAt('2026-03-01T09:00:00Z')).toBe(1)
    expect(await orderAt('2026-03-01T20:00:00Z')).toBe(2) // 23:00 local
    expect(await orderAt('2026-03-01T21:30:00Z')).toBe(1) // 00:30 local, next day
    expect(await orderAt('2026-03-02T08:00:00Z')).toBe(2)
  })

  test('a given order number is kept as it is, even when the day already has it', async () => {
    const first = await sell(salePayload([{ product: 2 }], { order_number: 5 }))
    const second = await sell(salePayload([{ product: 2 }], { order_number: 5 }))
    const numbers = [first, second].map((id) => sqlite().prepare('SELECT order_number, payload FROM sales WHERE id = ?').get(id) as { order_number: number; payload: string })
    expect(numbers.map((n) => n.order_number)).toEqual([5, 5])
    expect(JSON.parse(numbers[0].payload).order_number).toBe(5)
  })

  test('a number left to draw is stored in the place of its key, and the answer holds the payload text as stored', async () => {
    await sell(salePayload([{ product: 2 }], { order_number: 6 }))
    const payload = { ...salePayload([{ product: 2 }]), order_number: null }
    const sale = await createLocalSaleRecord(saleRequest(payload))
    const row = (await getLocalSale(sale.id))!
    expect(sale).toEqual({ id: row.id, reference: 'INV-000002', orderNumber: 7, payload: row.payload })
    expect(row.order_number).toBe(7)
    expect(Object.keys(JSON.parse(row.payload))).toEqual([...Object.keys(payload), 'local_sale_id', 'reference_no'])
    expect(JSON.parse(row.payload).order_number).toBe(7)
    expect(payload.order_number).toBeNull()
  })
})

describe('the kitchen order of a sale', () => {
  beforeEach(async () => {
    const grill = await createKitchenStation({ name: 'Grill', sort_order: 1 })
    const bar = await createKitchenStation({ name: 'Bar', sort_order: 2 })
    await assignCategoryToStation(10, grill.id)
    await assignCategoryToStation(11, bar.id)
  })

  test('a dine-in sale sends its mapped lines to their stations under "#001"', async () => {
    const saleId = await sell(salePayload(
      [{ product: 1, qty: 2, note: ' well done ' }, { product: 3 }, { product: 2 }],
      { order_type: ' DINE_IN ', table_name: 'T5', guest_count: 2, sale_note: 'birthday' },
    ))
    const order = sqlite().prepare('SELECT * FROM kitchen_orders').all() as Array<Record<string, unknown>>
    expect(order).toHaveLength(1)
    expect(order[0]).toMatchObject({
      sale_id: saleId, reference_no: '#001', order_type: 'dine_in', status: 'pending',
      table_name: 'T5', notes: 'Guests: 2\nbirthday', completed_at: null,
    })
    const items = sqlite().prepare(
      `SELECT i.product_name, i.quantity, i.notes, s.name AS station FROM kitchen_order_items i
       JOIN kitchen_stations s ON s.id = i.kitchen_station_id ORDER BY i.rowid`,
    ).all()
    expect(items).toEqual([
      { product_name: 'Burger', quantity: 2, notes: 'well done', station: 'Grill' },
      { product_name: 'Cola', quantity: 1, notes: null, station: 'Bar' },
    ])
  })

  test.each([
    [{ order_type: 'dine_in', guest_count: 0, table_name: 'T1' }, 'dine_in', 'Guests: 1', 'T1'],
    [{ order_type: 'takeaway', sale_note: '  ' }, 'takeaway', null, null],
    [{ order_type: 'pickup', notes: 'ring twice' }, 'takeaway', 'ring twice', null],
    [{ order_type: 'delivery', order_number: 1234 }, 'delivery', null, null],
  ])('header of %j', async (extra, type, notes, table) => {
    await sell(salePayload([{ product: 1 }], extra as Partial<SalePayload>))
    expect(sqlite().prepare('SELECT order_type, notes, table_name, reference_no FROM kitchen_orders').get()).toEqual({
      order_type: type, notes, table_name: table,
      reference_no: 'order_number' in extra ? '#1234' : '#001',
    })
  })

  // The kitchen's reads ride in the sale's batch: one that cannot even read must not fail the sale.
  test.each([
    ['its write', `CREATE TRIGGER refuse_kitchen BEFORE INSERT ON kitchen_orders
                   BEGIN SELECT RAISE(ABORT, 'kitchen down'); END`],
    ['its read', 'ALTER TABLE kitchen_category_stations RENAME TO kept_mapping'],
  ])('a kitchen failing at %s keeps the sale, its number and its stock decrement', async (_, fault) => {
    sqlite().exec(fault)
    const saleId = await sell(salePayload([{ product: 1 }]))
    expect(await referenceOf(saleId)).toBe('INV-000001')
    expect([count('sales'), count('sale_items'), count('kitchen_orders'), stockOf(sqlite(), 1)]).toEqual([1, 1, 0, 4])
    expect(console.error).toHaveBeenCalledWith('Kitchen order creation failed:', expect.anything())
    expect(console.error).not.toHaveBeenCalledWith('Create local sale database error:', expect.anything())
  })
})

describe('project link columns of older files', () => {
  test('are added where the table lacks them; a missing table is skipped', async () => {
    env.shell.dispose()
    env = await emptyDatabase()
    sqlite().exec('CREATE TABLE sales (id TEXT PRIMARY KEY, payload TEXT)')
    await ensureSaleProjectColumns(env.db)
    await ensureSaleProjectColumns(env.db)
    const columns = sqlite().prepare("SELECT name, type FROM pragma_table_info('sales')").all()
    expect(columns).toEqual([
      { name: 'id', type: 'TEXT' }, { name: 'payload', type: 'TEXT' }, { name: 'project_id', type: 'TEXT' },
    ])
    expect(sqlite().prepare("SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'sale_items'").get()).toEqual({ n: 0 })
    const added = vi.mocked(console.log).mock.calls.filter((c) => c[0] === 'Sale project link column added:')
    expect(added).toEqual([['Sale project link column added:', { table: 'sales', column: 'project_id' }]])
  })
})
