// The sale screen's quick-adds over a real SQLite: what each stores, the codes it makes up and
// refuses, and stock added on top of what is there.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { FrameError } from '../../src/frame/messages'
import {
  addStockFromSaleScreen,
  listUnits,
  quickAddCategory,
  quickAddCustomer,
  quickAddProduct,
  quickAddUnit,
  type QuickProductForm,
} from '../../src/pos/quickAdd'
import { loadCatalogue, stockIn } from '../../src/pos/catalogue'
import { addProduct, stockOf } from './catalogue'

let env: FreshDatabase
const sqlite = () => env.shell.sqlite()
const row = (sql: string, ...args: unknown[]) => sqlite().prepare(sql).get(...args) as Record<string, unknown> | undefined

beforeEach(async () => {
  env = await freshDatabase()
})
afterEach(() => env.shell.dispose())

const form = (changes: Partial<QuickProductForm> = {}): QuickProductForm => ({
  name: ' Lamp ', type: 'standard', code: '', categoryId: 1, unitId: 1, warehouseId: 1, price: '25',
  cost: '', openingStock: '5', alertQuantity: '', details: '', image: null, ...changes,
})

const refusalOf = (work: Promise<unknown>) => work.then(() => null, (e: unknown) => (e instanceof FrameError ? e.key : String(e)))

describe('a quick-added product', () => {
  test('without a code gets "P" and its id as code and barcode, and its opening stock in the warehouse', async () => {
    addProduct(sqlite(), { id: 16, name: 'Tea' })
    const product = await quickAddProduct(form())
    expect(product).toMatchObject({ id: 17, name: 'Lamp', code: 'P17', barcode: 'P17', stock: 5, warehouse_id: 1, cost: 0 })
    expect(row('SELECT code, barcode, price, category_id FROM products WHERE id = 17')).toEqual({ code: 'P17', barcode: 'P17', price: 25, category_id: 1 })
    expect(stockOf(sqlite(), 17)).toBe(5)
    // As the catalogue loads it, it sells with stock 5.
    const loaded = (await loadCatalogue()).find((p) => p.id === 17)!
    expect(stockIn(loaded, 1)).toBe(5)
  })

  test('a service has no stock row', async () => {
    const product = await quickAddProduct(form({ type: 'service', warehouseId: null, openingStock: '9' }))
    expect(product.warehouses).toEqual([])
    expect(row('SELECT COUNT(*) AS n FROM product_warehouses')).toEqual({ n: 0 })
    expect(product.warehouse_id).toBeNull()
  })

  test.each([
    ['an empty name', { name: '  ' }, 'pos.msg068'],
    ['no category', { categoryId: null }, 'pos.msg069'],
    ['no unit', { unitId: null }, 'pos.msg070'],
    ['no warehouse for a stocked product', { warehouseId: null }, 'pos.msg071'],
    ['a price never entered', { price: '' }, 'pos.msg072'],
    ['a negative price', { price: '-1' }, 'pos.msg072'],
    ['a code used already in another case', { code: ' tea-1 ' }, 'pos.msg073'],
  ])('refuses %s', async (_, changes, key) => {
    addProduct(sqlite(), { id: 1, name: 'Tea' })
    sqlite().prepare("UPDATE products SET code = 'TEA-1' WHERE id = 1").run()
    expect(await refusalOf(quickAddProduct(form(changes)))).toBe(key)
    expect(row('SELECT COUNT(*) AS n FROM products')).toEqual({ n: 1 })
  })

  test('a price of 0 is a price', async () => {
    expect((await quickAddProduct(form({ price: '0' }))).price).toBe(0)
  })
})

describe('categories, units and customers', () => {
  test('a category is new by its name, a unit by its code, ignoring case', async () => {
    const next = (table: string) => Number(row(`SELECT COALESCE(MAX(id), 0) + 1 AS n FROM ${table}`)!.n)
    const [categoryId, unitId] = [next('categories'), next('units')]
    const units = await listUnits()
    const category = await quickAddCategory('  Drinks ')
    expect(category).toEqual({ id: categoryId, name: 'Drinks', title: 'Drinks', is_active: 1 })
    expect(await refusalOf(quickAddCategory('drinks'))).toBe('productForm.categoryExists')
    expect(await refusalOf(quickAddCategory(' '))).toBe('productForm.categoryNameRequired')

    const unit = await quickAddUnit(' Piece ', ' PC ')
    expect(unit).toEqual({ id: unitId, name: 'Piece', unit_name: 'Piece', code: 'PC', unit_code: 'PC' })
    expect(await refusalOf(quickAddUnit('Another', 'pc'))).toBe('productForm.unitCodeExists')
    expect(await refusalOf(quickAddUnit('', 'X'))).toBe('productForm.unitNameRequired')
    expect(await refusalOf(quickAddUnit('Box', ''))).toBe('productForm.unitCodeRequired')
    expect(await listUnits()).toEqual([...units, unit])
  })

  test('a customer needs a name only; empty fields are stored as null', async () => {
    expect(await refusalOf(quickAddCustomer({ name: ' ' }))).toBe('pos.msg065')
    const customer = await quickAddCustomer({ name: ' Huda ', phone: ' 0501234567 ', email: '', tax_no: ' ', address: 'Riyadh' })
    expect(customer).toEqual({
      id: 1, name: 'Huda', phone: '0501234567', phone_number: '0501234567', email: null, tax_no: null, address: 'Riyadh', is_active: 1,
    })
    expect(row('SELECT name, phone, email FROM customers WHERE id = 1')).toEqual({ name: 'Huda', phone: '0501234567', email: null })
  })
})

describe('stock from the sale screen', () => {
  test('adds to the stored quantity, or creates the row', async () => {
    addProduct(sqlite(), { id: 1, name: 'Tea', stock: 2 })
    await addStockFromSaleScreen(1, 1, '3')
    expect(stockOf(sqlite(), 1)).toBe(5)
    await addStockFromSaleScreen(1, 2, 3)
    expect(row('SELECT quantity FROM product_warehouses WHERE product_id = 1 AND warehouse_id = 2')).toEqual({ quantity: 3 })
  })

  test.each([
    [null, 1, 3, 'pos.msg090'],
    [1, null, 3, 'pos.msg071'],
    [1, 1, '', 'pos.msg091'],
    [1, 1, 0, 'pos.msg091'],
    [1, 1, -2, 'pos.msg091'],
  ])('product %s, warehouse %s, quantity %j is refused', async (product, warehouse, quantity, key) => {
    expect(await refusalOf(addStockFromSaleScreen(product, warehouse, quantity))).toBe(key)
  })
})
