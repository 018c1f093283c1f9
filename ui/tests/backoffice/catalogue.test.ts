// The products, inventory, suppliers and customers services over a real SQLite: stock set per
// warehouse by the products page, the guards on deleting products and warehouses, suppliers as
// typed, customers read from their payloads.
import { describe, expect, test } from 'vitest'
import { useBackOfficeDb } from './backOffice'
import { deleteProduct, loadProducts, productFormOf, saveProduct, type ProductEntry } from '../../src/backoffice/products/products'
import { deleteWarehouse, listStockRows, listWarehouses, saveWarehouse } from '../../src/backoffice/inventory/inventory'
import { addSupplier, emptySupplierForm, listSuppliers, toggleSupplier } from '../../src/backoffice/suppliers/suppliers'
import { customerMatches, listCustomers } from '../../src/backoffice/customers/customers'
import { searchTerm } from '../../src/backoffice/search'
import { createPurchase } from '../../src/backoffice'

const db = useBackOfficeDb()
const AT = '2026-01-01T00:00:00.000Z'

function product(id: number, payload: Record<string, unknown>, columns: { name?: string | null; code?: string | null; barcode?: string | null } = {}) {
  db.run('INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at) VALUES (?, ?, ?, ?, NULL, NULL, ?, ?)',
    id, columns.name ?? null, columns.code ?? null, columns.barcode ?? null, JSON.stringify(payload), AT)
}
const stock = (productId: number) =>
  db.all('SELECT warehouse_id, quantity FROM product_warehouses WHERE product_id = ? ORDER BY warehouse_id', productId)
async function entry(id: number): Promise<{ entry: ProductEntry; warehouses: { id: number; name: string | null }[] }> {
  const data = await loadProducts()
  return { entry: data.products.find((p) => p.id === id)!, warehouses: data.warehouses }
}

describe('products', () => {
  test('an entry reads its columns first, then its payload', async () => {
    db.run("INSERT INTO units (id, name, code, payload, updated_at) VALUES (2, 'كرتون', 'ctn', '{}', ?)", AT)
    product(1, { name: 'old', code: 'C1', price: 12.5, category_id: 1, unit_id: 2, cost: 7, alert_quantity: 3, stock: 9 }, { name: 'Mug' })
    product(2, { type: 'service', unit_name: 'hour', category: { name: 'Repairs' } }, { code: 'S1' })
    db.run("INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (1, 1, 4, ?, ?)", AT, AT)
    const { products } = await loadProducts()
    expect(products.map(({ payload: _, ...p }) => p)).toEqual([
      { id: 2, name: null, code: 'S1', barcode: 'S1', price: 0, category_id: null, category_name: 'Repairs', type: 'service',
        unit_id: null, unit_name: 'hour', cost: 0, alert_quantity: 0, product_details: '', is_active: 1, stocks: [], total_stock: 0 },
      // the category is joined by the row's own column, which this product lacks
      { id: 1, name: 'Mug', code: 'C1', barcode: '', price: 12.5, category_id: 1, category_name: null, type: 'standard',
        unit_id: 2, unit_name: 'كرتون', cost: 7, alert_quantity: 3, product_details: '', is_active: 1,
        stocks: [{ warehouse_id: 1, warehouse_name: 'المستودع الرئيسي', quantity: 4 }], total_stock: 4 },
    ])
  })

  test('saving sets the entered stock in every warehouse and keeps other payload keys; a service drops its stock', async () => {
    db.addWarehouse(2, 'فرع جدة')
    product(1, { name: 'Mug', code: 'M1', stock: 9, warehouse_id: 1 }, { name: 'Mug', code: 'M1' })
    let { entry: mug, warehouses } = await entry(1)
    const form = productFormOf(mug, warehouses)
    expect(form.stock).toEqual({ 1: 0, 2: 0 })
    await saveProduct(mug, { ...form, barcode: '  ', price: 15, stock: { 1: 12, 2: -3 } }, warehouses)
    expect(stock(1)).toEqual([{ warehouse_id: 1, quantity: 12 }, { warehouse_id: 2, quantity: 0 }])
    const saved = db.one<{ barcode: string; price: number; payload: string }>('SELECT barcode, price, payload FROM products WHERE id = 1')
    expect([saved.barcode, saved.price]).toEqual(['M1', 15])
    expect(JSON.parse(saved.payload)).toMatchObject({ stock: 9, warehouse_id: 1, barcode: 'M1', product_details: null, is_active: 1 })

    ;({ entry: mug, warehouses } = await entry(1))
    await saveProduct(mug, { ...productFormOf(mug, warehouses), type: 'service' }, warehouses)
    expect(stock(1)).toEqual([])
    ;({ entry: mug, warehouses } = await entry(1))
    expect(productFormOf(mug, warehouses).stock).toEqual({ 1: 0, 2: 0 })
  })

  test.each([
    [{ name: ' ' }, 'products.nameRequired'],
    [{ code: '' }, 'products.codeRequired'],
    [{ price: -1 }, 'products.invalidPrice'],
    [{ code: 'tk-2' }, 'products.codeExists'],
    [{ barcode: '628X' }, 'products.barcodeExists'],
  ])('%j is refused with %s and nothing is written', async (change, key) => {
    product(1, {}, { name: 'Mug', code: 'M1' })
    product(2, {}, { name: 'Teapot', code: 'TK-2', barcode: '628x' })
    const { entry: mug, warehouses } = await entry(1)
    await expect(saveProduct(mug, { ...productFormOf(mug, warehouses), ...change }, warehouses)).rejects.toMatchObject({ key })
    expect(stock(1)).toEqual([])
  })

  test('a product named by any purchase line, even a pending one, cannot be deleted; another goes with its stock', async () => {
    product(1, {}, { name: 'Mug', code: 'M1' })
    product(2, {}, { name: 'Cup', code: 'C2' })
    await createPurchase({ warehouse_id: 1, purchase_status: 'pending', items: [{ product_id: 1, quantity: 1, unit_cost: 1 }] })
    db.run("INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (2, 1, 0, ?, ?)", AT, AT)
    await expect(deleteProduct(1)).rejects.toMatchObject({ key: 'products.deleteBlocked' })
    await deleteProduct(2)
    expect([db.count('products'), stock(2)]).toEqual([1, []])
  })
})

describe('warehouses', () => {
  test('a new warehouse stores its id in its payload; renaming keeps other payload keys', async () => {
    expect(await saveWarehouse(null, '  فرع الدمام ')).toBe('created')
    const created = db.one<{ id: number; payload: string }>("SELECT id, payload FROM warehouses WHERE name = 'فرع الدمام'")
    expect(JSON.parse(created.payload)).toEqual({ id: created.id, name: 'فرع الدمام' })
    db.run(`UPDATE warehouses SET payload = '{"id":1,"name":"x","city":"Riyadh"}' WHERE id = 1`)
    expect(await saveWarehouse(1, ' المستودع الرئيسي ')).toBe('updated')
    expect(JSON.parse(db.one<{ payload: string }>('SELECT payload FROM warehouses WHERE id = 1').payload)).toEqual({
      id: 1, name: 'المستودع الرئيسي', city: 'Riyadh',
    })
  })

  test.each([
    [null, '   ', 'inventory.warehouseNameRequired'],
    [null, 'ج', 'inventory.warehouseNameTooShort'],
    [null, ' main store ', 'inventory.duplicateWarehouse'],
    [1, 'MAIN STORE', null],
    [2, 'Main Store', 'inventory.duplicateWarehouse'],
    [99, 'Nowhere', 'inventory.warehouseNotFound'],
  ])('saving warehouse %j as %j: %s', async (id, name, key) => {
    db.run("UPDATE warehouses SET name = 'Main Store' WHERE id = 1")
    db.addWarehouse(2, 'Second')
    const saving = saveWarehouse(id, name)
    if (key) await expect(saving).rejects.toMatchObject({ key })
    else await expect(saving).resolves.toBe('updated')
  })

  test('a warehouse with stock rows, even at 0, or the last one cannot be deleted', async () => {
    db.addWarehouse(2, 'Second')
    product(1, {}, { name: 'Mug', code: 'M1' })
    db.run("INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (1, 2, 0, ?, ?)", AT, AT)
    await expect(deleteWarehouse(2)).rejects.toMatchObject({ key: 'inventory.deleteLinkedStock', values: { p1: 1 } })
    db.run('DELETE FROM product_warehouses')
    await deleteWarehouse(2)
    await expect(deleteWarehouse(1)).rejects.toMatchObject({ key: 'inventory.cannotDeleteOnlyWarehouse' })
    expect((await listWarehouses()).map((w) => w.id)).toEqual([1])
  })

  test('stock rows: one per product and warehouse, and one without a warehouse for a product without stock', async () => {
    db.addWarehouse(2, 'B store')
    product(1, {}, { name: 'Mug', code: 'M1' })
    product(2, {}, { name: 'Apron' })
    db.run("INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (1, 1, 3, ?, ?), (1, 2, 4, ?, ?)", AT, AT, AT, AT)
    expect((await listStockRows()).map((r) => [r.product_name, r.warehouse_name, r.quantity])).toEqual([
      ['Apron', null, null],
      ['Mug', 'B store', 4],
      ['Mug', 'المستودع الرئيسي', 3],
    ])
  })
})

describe('suppliers and customers', () => {
  test('suppliers are stored as typed, names may repeat, and switch between active and inactive', async () => {
    await addSupplier({ ...emptySupplierForm(), name: ' Ali ', phone: ' 055 ', email: '   ' })
    await addSupplier({ ...emptySupplierForm(), name: 'Ali' })
    await expect(addSupplier({ ...emptySupplierForm(), name: '  ' })).rejects.toMatchObject({ key: 'suppliers.nameRequired' })
    const [first] = await listSuppliers()
    expect(first).toMatchObject({ name: 'Ali', phone: ' 055 ', email: '   ', company_name: null, is_active: 1 })
    await toggleSupplier(first)
    expect((await listSuppliers()).map((s) => [s.id, s.is_active])).toEqual([[2, 1], [1, 0]])
  })

  test('a customer reads its phone from the row, else the payload, and is found by it', async () => {
    db.run(`INSERT INTO customers (id, name, phone, email, payload, updated_at) VALUES
      (1, 'Huda', NULL, NULL, '{"phone_number":"0501112222","tax_no":"3001","company_name":"Huda Co"}', ?),
      (2, NULL, '0559', NULL, '{"name":"From payload","phone":"0000","address":"Jeddah"}', ?),
      (3, 'Broken', NULL, NULL, 'not json', ?)`, AT, AT, AT)
    const customers = await listCustomers()
    // by the name column: the one without it first
    expect(customers.map((c) => [c.id, c.name, c.phone])).toEqual([[2, 'From payload', '0559'], [3, 'Broken', null], [1, 'Huda', '0501112222']])
    expect(customers.filter((c) => customerMatches(c, searchTerm('0501112'))).map((c) => c.id)).toEqual([1])
    expect(customers.filter((c) => customerMatches(c, searchTerm('HUDA CO'))).map((c) => c.id)).toEqual([1])
  })
})
