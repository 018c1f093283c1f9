// What the sale screen reads and writes besides the sale: its catalogue with stock, barcode
// lookup, product pictures, the walk-in customer and the receipt of a stored sale.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  findByCode,
  indexCatalogue,
  isSellableIn,
  isVisibleIn,
  loadCatalogue,
  productImageUrl,
  stockIn,
  type CatalogueProduct,
} from '../../src/pos/catalogue'
import { ensureWalkInCustomer } from '../../src/pos/walkInCustomer'
import { buildSaleReceipt, type SaleReceiptSource } from '../../src/pos/saleReceiptRecord'
import { listCachedCustomers, type CartLine, type CustomerPayload, type LocalSaleRow } from '../../src/pos'
import { addProduct } from './catalogue'

let env: FreshDatabase
const sqlite = () => env.shell.sqlite()

beforeEach(async () => {
  env = await freshDatabase()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
  env.shell.dispose()
})

describe('the catalogue', () => {
  test('joins every stock row to its product, and answers what each warehouse may show and sell', async () => {
    addProduct(sqlite(), { id: 1, name: 'Tea', stock: 4 })
    addProduct(sqlite(), { id: 2, name: 'Empty', stock: 0 })
    addProduct(sqlite(), { id: 3, name: 'Lamp', stock: null })
    addProduct(sqlite(), { id: 4, name: 'Repair', type: ' Service Installments', stock: null })
    sqlite().prepare("INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (1, 2, 7, '', '')").run()
    const products = await loadCatalogue()
    const byName = (name: string) => products.find((p) => p.name === name)!
    expect(byName('Tea').warehouses).toEqual(
      expect.arrayContaining([{ warehouse_id: 1, qty: 4, quantity: 4, stock: 4 }, { warehouse_id: 2, qty: 7, quantity: 7, stock: 7 }]),
    )
    const state = (name: string, warehouse: number | null) => [
      isVisibleIn(byName(name), warehouse), isSellableIn(byName(name), warehouse), stockIn(byName(name), warehouse),
    ]
    expect(state('Tea', 2)).toEqual([true, true, 7])
    expect(state('Empty', 1)).toEqual([true, false, 0])
    expect(state('Lamp', 1)).toEqual([false, false, 0])
    expect(state('Repair', 1)).toEqual([true, true, 0])
    expect(state('Tea', null)).toEqual([false, false, 0])
  })

  test('a barcode or code matches exactly in any case, and only among the visible products', () => {
    const stocked = (id: number, fields: Record<string, unknown>, warehouse = 1): CatalogueProduct => ({
      id, ...fields, warehouses: [{ warehouse_id: warehouse, qty: 1, quantity: 1, stock: 1 }],
    })
    const products = [
      stocked(1, { name: 'Cola', code: 'C-1', barcode: '6281001' }, 2),
      stocked(2, { name: 'Cola Zero', code: ' c-1 ', barcode: '6281002' }),
      stocked(3, { name: 'Water', code: 'W', barcode: '628100' }),
    ]
    const index = indexCatalogue(products)
    const found = (text: string) => findByCode(products, index, text, 1)?.id ?? null
    expect([found('C-1'), found('6281002'), found('628100'), found('62810'), found('cola')]).toEqual([2, 2, 3, null, null])
    expect(findByCode(products, index, 'c-1', 2)?.id).toBe(1)
  })

  test.each([
    ['data:image/png;base64,AAAA', 'https://shop.example/', 'data:image/png;base64,AAAA'],
    ['blob:zelvora://localhost/1', 'shop.example', 'blob:zelvora://localhost/1'],
    ['HTTPS://cdn.example/a.png', 'shop.example', 'HTTPS://cdn.example/a.png'],
    ['tea.png,tea-large.png', 'https://shop.example/', 'https://shop.example/images/product/small/tea.png'],
    ['tea.png', '', null],
    ['', 'shop.example', null],
  ])('the picture %j on %j comes from %j', (image, domain, url) => {
    expect(productImageUrl(image, domain)).toBe(url)
  })
})

describe('the walk-in customer', () => {
  const customer = (id: number, name: string): CustomerPayload => ({
    id, name, phone: null, phone_number: null, email: null, tax_no: null, address: null, is_active: 1,
  })

  test('a shop without customers gets "زائر" once; later starts pick it', async () => {
    const first = await ensureWalkInCustomer([], null)
    expect(first.customers).toEqual([expect.objectContaining({ id: 1, name: 'زائر', is_active: 1 })])
    expect(first.selectedId).toBe(1)
    const again = await ensureWalkInCustomer(await listCachedCustomers(), null)
    expect([again.selectedId, again.customers.length]).toEqual([1, 1])
  })

  test.each([
    ['keeps a chosen customer that is listed', [customer(3, 'Sara'), customer(4, 'Guest')], 3, 3],
    ['picks a name that holds walk-in in any case', [customer(3, 'Sara'), customer(4, 'WALK-IN Customer')], null, 4],
    ['picks "ضيف" when the chosen one is gone', [customer(3, 'Sara'), customer(5, 'ضيف المحل')], 9, 5],
  ])('%s', async (_, customers, selected, expected) => {
    const choice = await ensureWalkInCustomer(customers, selected)
    expect(choice.selectedId).toBe(expected)
    expect(sqlite().prepare('SELECT COUNT(*) AS n FROM customers').get()).toEqual({ n: 0 })
  })

  test('a failed insert falls back to the first customer', async () => {
    sqlite().exec("CREATE TRIGGER no_customers BEFORE INSERT ON customers BEGIN SELECT RAISE(ABORT, 'read-only'); END")
    expect((await ensureWalkInCustomer([customer(3, 'Sara')], null)).selectedId).toBe(3)
    expect((await ensureWalkInCustomer([], null)).selectedId).toBeNull()
  })
})

describe('the receipt of a stored sale', () => {
  const lines: CartLine[] = [{ id: 5, name: 'Tea', code: 'T5', price: 80, quantity: 1, kitchen_note: '', warehouse_id: 1, warehouse_stock: 3 }]
  const source = (changes: Partial<SaleReceiptSource['payload']>, stored: Partial<LocalSaleRow> | null): SaleReceiptSource => ({
    saleId: 'uuid-1',
    orderNumber: 7,
    payload: {
      qty: [1], net_unit_price: [69.565217], discount: [0], tax: [10.43], tax_rate: [15], subtotal: [69.57], item_notes: [null],
      total_price: 69.57, grand_total: 80, total_qty: 1, total_discount: 0, paid_amount: 100, payment_mode: 'Cash',
      payment_status: 4, sale_status: 1, payment_note: '', order_type: 'dine_in', table_name: 'T5', guest_count: 2,
      warehouse_id: 1, customer_id: null, ...changes,
    },
    stored: stored && ({ payload: JSON.stringify({ reference_no: 'INV-000042' }), zatca_qr: null, ...stored } as LocalSaleRow),
    profile: { business_name: 'مطعم النخيل', tax_number: '300000000000003', vat_enabled: true } as SaleReceiptSource['profile'],
    warehouse: { id: 1, name: 'Main' },
    customer: null,
    lines,
    lineName: (l) => String(l.name),
    cashCustomerName: 'عميل نقدي',
    now: '2026-03-01T10:00:00.000Z',
  })

  test('cash paid above the total prints what was paid and nothing remaining, under the stored reference', () => {
    const receipt = buildSaleReceipt(source({}, {}))
    expect(receipt.sale).toMatchObject({
      id: 0, reference_no: 'INV-000042', order_number: 7, paid_amount: 100, remaining_amount: 0, total_tax: 10.43,
      table_name: 'T5', guest_count: 2, customer_name: 'عميل نقدي', warehouse_name: 'Main',
    })
    expect(receipt.company).toEqual({ name: 'مطعم النخيل', vat_number: '300000000000003', is_vat_registered: true, is_zatca: false })
    expect(receipt.items).toEqual([expect.objectContaining({ name: 'Tea', code: 'T5', qty: 1, total: 69.57, tax: 10.43 })])
    expect(receipt.payments).toEqual([expect.objectContaining({ id: 1, amount: 100, paying_method: 'Cash' })])
    expect(receipt.qr).toBeUndefined()
  })

  test('a card sale with nothing entered prints the total as paid; a reported sale carries its QR text', () => {
    const receipt = buildSaleReceipt(source({ paid_amount: 0, payment_mode: 'Credit Card', table_name: null, guest_count: null }, { zatca_qr: 'QR==' }))
    expect(receipt.sale).toMatchObject({ paid_amount: 80, remaining_amount: 0 })
    expect(receipt.sale).not.toHaveProperty('table_name')
    expect([receipt.qr, receipt.company?.is_zatca]).toEqual(['QR==', true])
  })

  test('without the row read back the reference is the sale id', () => {
    expect(buildSaleReceipt(source({}, null)).sale?.reference_no).toBe('uuid-1')
  })
})
