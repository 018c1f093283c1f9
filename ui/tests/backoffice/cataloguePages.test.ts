// The products, inventory, suppliers, customers and reports pages mounted with the real
// catalogues over a real SQLite: what each refuses, what it writes and what it shows after.
import { afterEach, describe, expect, test } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import type { Component } from 'vue'
import { useBackOfficeDb } from './backOffice'
import { addProduct } from '../pos/catalogue'
import { until } from '../support/until'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import { setAppSetting } from '../../src/data'
import ProductsView from '../../src/backoffice/products/ProductsView.vue'
import InventoryView from '../../src/backoffice/inventory/InventoryView.vue'
import SuppliersView from '../../src/backoffice/suppliers/SuppliersView.vue'
import CustomersView from '../../src/backoffice/customers/CustomersView.vue'
import ReportsView from '../../src/backoffice/reports/ReportsView.vue'

const db = useBackOfficeDb()
const AT = '2026-01-01T00:00:00.000Z'
let view: VueWrapper
afterEach(() => view?.unmount())

async function show(component: Component, ready: string, language: 'ar' | 'en' = 'en'): Promise<VueWrapper> {
  setAppLocale(language)
  view = mount(component, { global: { plugins: [appI18n] }, attachTo: document.body })
  await until(() => view.find(ready).exists())
  return view
}
const text = (selector: string) => view.find(selector).text().replace(/\s+/g, ' ').trim()
const field = (name: string) => view.find(`[name="${name}"]`)
const settle = (selector: string) => until(() => view.find(selector).exists())
const sqlite = () => db.env.shell.sqlite()
/** Clicks `button`, checks the confirmation's question and accepts it. */
async function confirmThrough(button: string, dialog: string, question?: string): Promise<void> {
  await view.find(button).trigger('click')
  await until(() => document.querySelector(`[data-test="${dialog}"]`) !== null)
  if (question) expect(document.querySelector(`[data-test="${dialog}"]`)!.textContent).toContain(question)
  document.querySelector<HTMLButtonElement>('[data-test="confirm-accept"]')!.click()
  await until(() => document.querySelector(`[data-test="${dialog}"]`) === null)
}
// Products as the sale screen stores them, each with its own code.
function products(...list: Array<{ id: number; name: string; stock?: number }>): void {
  for (const p of list) {
    addProduct(sqlite(), p)
    db.run('UPDATE products SET code = ? WHERE id = ?', `P${p.id}`, p.id)
  }
}

describe('products page', () => {
  test('lists stock, marks it low, finds by barcode, and an edit sets the stock of each warehouse', async () => {
    db.addWarehouse(2, 'Annex')
    products({ id: 1, name: 'Flour', stock: 2 }, { id: 2, name: 'Sugar', stock: 40 })
    db.run("UPDATE products SET barcode = '6281000' WHERE id = 2")
    db.run("UPDATE products SET payload = json_set(payload, '$.alert_quantity', 5) WHERE id = 1")
    await show(ProductsView, '[data-product="1"]')
    expect(text('[data-product="1"] [data-test="product-stock"]')).toBe('2')
    expect(view.find('[data-product="1"] .products-low').exists()).toBe(true)
    expect(view.find('[data-product="2"] .products-low').exists()).toBe(false)
    await view.find('[data-test="products-search"] input').setValue('628100')
    expect(view.findAll('[data-product]').map((r) => r.attributes('data-product'))).toEqual(['2'])
    expect(text('[data-test="products-count"]')).toBe('1 Products')
    await view.find('[data-test="products-search"] input').setValue('')

    await view.find('[data-product="1"] [data-test="product-edit"]').trigger('click')
    await settle('[data-test="product-dialog"]')
    await field('name').setValue('  ')
    await view.find('[data-test="product-dialog"] form').trigger('submit')
    await settle('[data-test="product-error"]')
    expect(text('[data-test="product-error"]')).toBe('Product name is required')

    await field('name').setValue('Flour 1kg')
    await field('stock-1').setValue('7')
    await field('stock-2').setValue('3')
    await view.find('[data-test="product-dialog"] form').trigger('submit')
    await until(() => !view.find('[data-test="product-dialog"]').exists())
    expect(text('[data-test="products-success"]')).toBe('Product updated successfully')
    expect(text('[data-product="1"] [data-test="product-stock"]')).toBe('10')
    expect(db.all('SELECT warehouse_id, quantity FROM product_warehouses WHERE product_id = 1 ORDER BY warehouse_id')).toEqual([
      { warehouse_id: 1, quantity: 7 },
      { warehouse_id: 2, quantity: 3 },
    ])
  })

  test('a code used by another product is refused in the dialog', async () => {
    products({ id: 1, name: 'Flour' }, { id: 2, name: 'Sugar' })
    await show(ProductsView, '[data-product="2"]')
    await view.find('[data-product="2"] [data-test="product-edit"]').trigger('click')
    await field('code').setValue(' p1 ')
    await view.find('[data-test="product-dialog"] form').trigger('submit')
    await settle('[data-test="product-error"]')
    expect(text('[data-test="product-error"]')).toBe('Product code is already in use')
  })

  test('deleting asks first; a product on a sale line stays, an unused one goes', async () => {
    products({ id: 1, name: 'Flour', stock: 2 }, { id: 2, name: 'Sugar', stock: 1 })
    db.run(`INSERT INTO sales (id, tenant_id, domain, warehouse_id, grand_total, payload, created_at, updated_at)
            VALUES ('s1', 't', 'd', 1, 5, '{}', ?, ?)`, AT, AT)
    db.run("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, subtotal, payload, created_at) VALUES ('s1', 1, 1, 5, 5, '{}', ?)", AT)
    await show(ProductsView, '[data-product="1"]')

    const remove = (id: number) => confirmThrough(`[data-product="${id}"] [data-test="product-delete"]`, 'product-delete-dialog')
    await remove(1)
    await settle('[data-test="products-error"]')
    expect(text('[data-test="products-error"]')).toBe(
      'This product cannot be deleted because it is used in previous invoices. You can edit it instead.',
    )
    await remove(2)
    await settle('[data-test="products-success"]')
    expect(text('[data-test="products-success"]')).toBe('Product deleted')
    expect(view.find('[data-product="2"]').exists()).toBe(false)
    expect(db.count('product_warehouses')).toBe(1)
  })

  test.each([
    ['en', '   ', 'P1', 'Select a printer first in printer settings.'],
    ['ar', '   ', 'P1', 'حدد الطابعة أولًا من إعدادات الطباعة.'],
    ['en', 'POS-80', '', 'This product has no barcode.'],
  ] as const)('a label is refused before anything is sent (%s, printer %j, code %j)', async (language, printer, code, message) => {
    products({ id: 1, name: 'Flour' })
    db.run('UPDATE products SET code = ? WHERE id = 1', code)
    await setAppSetting('printer_name', printer)
    await setAppSetting('printer_paper_width', '80mm')
    await show(ProductsView, '[data-product="1"]', language)
    await view.find('[data-test="product-barcode"]').trigger('click')
    await until(() => document.querySelector<HTMLInputElement>('[name="paperWidth"][value="80mm"]')?.checked ?? false)
    expect((field('labels').element as HTMLInputElement).value).toBe('1')
    await view.find('[data-test="barcode-dialog"] form').trigger('submit')
    await settle('[data-test="barcode-error"]')
    expect(text('[data-test="barcode-error"]')).toBe(message)
    expect(db.env.shell.calls.filter((c) => c.name === 'print_raw')).toHaveLength(0)
  })
})

describe('inventory page', () => {
  test('creates a warehouse, refuses a duplicate name, and shows a product in two warehouses once in the count', async () => {
    addProduct(sqlite(), { id: 1, name: 'Flour', stock: 4 })
    await show(InventoryView, '[data-stock="1-1"]')
    await view.find('[data-test="add-warehouse"]').trigger('click')
    await field('warehouseName').setValue('  Annex ')
    await view.find('[data-test="warehouse-dialog"] form').trigger('submit')
    await settle('[data-warehouse="2"]')
    expect(text('[data-test="inventory-success"]')).toBe('Warehouse created successfully.')
    expect(db.one('SELECT name, payload FROM warehouses WHERE id = 2')).toEqual({ name: 'Annex', payload: '{"id":2,"name":"Annex"}' })

    await view.find('[data-test="new-warehouse"]').trigger('click')
    await field('warehouseName').setValue('annex')
    await view.find('[data-test="warehouse-dialog"] form').trigger('submit')
    await settle('[data-test="warehouse-error"]')
    expect(text('[data-test="warehouse-error"]')).toBe('A warehouse with the same name already exists.')
    await view.findAll('[data-test="warehouse-dialog"] button').find((b) => b.text() === 'Cancel')!.trigger('click')
    await until(() => !view.find('[data-test="warehouse-dialog"]').exists())

    db.run("INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (1, 2, 6, ?, ?)", AT, AT)
    await view.find('[data-test="inventory-refresh"]').trigger('click')
    await settle('[data-stock="1-2"]')
    expect(text('[data-card="productCount"] strong')).toBe('1')
    expect(text('[data-card="totalQuantity"] strong')).toBe('10')
    expect(text('[data-card="inventoryRecords"] strong')).toBe('2')
    await view.find('[data-test="inventory-warehouse"]').setValue('2')
    expect(view.findAll('[data-stock]').map((r) => r.attributes('data-stock'))).toEqual(['1-2'])
  })

  test('a warehouse with stock rows, even at 0, cannot be deleted, nor the only one', async () => {
    db.addWarehouse(2, 'Annex')
    addProduct(sqlite(), { id: 1, name: 'Flour' })
    db.run("INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (1, 2, 0, ?, ?)", AT, AT)
    await show(InventoryView, '[data-warehouse="2"]')
    const remove = (id: number) =>
      confirmThrough(`[data-warehouse="${id}"] [data-test="delete-warehouse"]`, 'warehouse-delete-dialog', 'Are you sure you want to delete warehouse "Annex"?')
    await remove(2)
    await settle('[data-test="inventory-error"]')
    expect(text('[data-test="inventory-error"]')).toBe(
      'This warehouse is linked to 1 inventory record(s). Move the stock to another warehouse first.',
    )
    db.run('DELETE FROM product_warehouses')
    await remove(2)
    await until(() => !view.find('[data-warehouse="2"]').exists())
    expect(text('[data-test="inventory-success"]')).toBe('Warehouse deleted successfully.')

    await view.find('[data-warehouse="1"] [data-test="delete-warehouse"]').trigger('click')
    await settle('[data-test="inventory-error"]')
    expect(document.querySelector('[data-test="warehouse-delete-dialog"]')).toBeNull()
    expect(text('[data-test="inventory-error"]')).toBe('The only warehouse in the system cannot be deleted.')
    expect(db.count('warehouses')).toBe(1)
  })
})

describe('suppliers and customers pages', () => {
  test('a supplier needs a name, is added active and switched off and on', async () => {
    await show(SuppliersView, '.z-empty')
    await view.find('[data-test="add-supplier"]').trigger('click')
    await view.find('[data-test="supplier-form"]').trigger('submit')
    await settle('[data-test="suppliers-error"]')
    expect(text('[data-test="suppliers-error"]')).toBe('Supplier name is required')

    await field('name').setValue(' Al Noor ')
    await field('phone').setValue('0500000001')
    await view.find('[data-test="supplier-form"]').trigger('submit')
    await settle('[data-supplier="1"]')
    expect(view.find('[data-test="supplier-form"]').exists()).toBe(false)
    expect(db.one('SELECT name, phone, company_name, is_active FROM suppliers')).toEqual({
      name: 'Al Noor', phone: '0500000001', company_name: null, is_active: 1,
    })
    await view.find('[data-test="toggle-supplier"]').trigger('click')
    await until(() => text('[data-test="supplier-status"]') === 'Inactive')
    expect(text('[data-test="toggle-supplier"]')).toBe('Enable')
    expect(db.one('SELECT is_active FROM suppliers')).toEqual({ is_active: 0 })
  })

  test('customers are found by a phone kept only in the payload', async () => {
    db.run("INSERT INTO customers (id, name, phone, payload, updated_at) VALUES (1, 'Huda', NULL, ?, ?)",
      JSON.stringify({ phone_number: '0551234567', company_name: 'Huda Co', tax_no: '300' }), AT)
    db.run("INSERT INTO customers (id, name, phone, payload, updated_at) VALUES (2, 'Omar', '0509999999', 'not json', ?)", AT)
    await show(CustomersView, '[data-customer="1"]')
    await view.find('[data-test="customers-search"] input').setValue('055123')
    expect(view.findAll('[data-customer]').map((r) => r.findAll('td').map((td) => td.text()))).toEqual([
      ['Huda', 'Huda Co', '0551234567', '—', '300', '—'],
    ])
    expect(text('[data-test="customers-count"]')).toBe('1 Customers')
  })
})

describe('reports page', () => {
  test('opens on this month with the cards, the chart and the payment methods', async () => {
    const now = new Date().toISOString()
    addProduct(sqlite(), { id: 1, name: 'Flour' })
    db.run(`INSERT INTO sales (id, tenant_id, domain, warehouse_id, grand_total, payment_mode, payload, created_at, updated_at)
            VALUES ('s1', 't', 'd', 1, 115, 'Cash', '{}', ?, ?), ('s2', 't', 'd', 1, 1000, 'card', '{}', ?, ?)`, now, now, now, now)
    db.run("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, subtotal, payload, created_at) VALUES ('s1', 1, 2, 50, 100, '{}', ?)", now)
    await show(ReportsView, '[data-test="sales-chart"]')
    expect(view.find('[data-preset="month"]').attributes('aria-pressed')).toBe('true')
    expect(text('[data-card="netSales"] [data-test="card-value"]')).toBe('1,115.00 SAR')
    expect(text('[data-card="invoiceCount"] [data-test="card-value"]')).toBe('2')
    expect(text('[data-card="salesTotal"] [data-test="card-comparison"]')).toBe('No previous comparison available')
    expect(text('[data-card="returns"] [data-test="card-comparison"]')).toBe('0.0% vs previous period')
    expect(view.find('[data-card="returns"] .reports-neutral').exists()).toBe(true)
    expect(view.findAll('[data-test="sales-chart"] [data-day]')).toHaveLength(1)
    expect(view.find('[data-test="sales-chart"] .chart-bar').attributes('data-height')).toBe('100.0')
    expect(view.findAll('[data-test="payment-methods"] li').map((li) => li.findAll('li > *').map((e) => e.text()))).toEqual([
      ['Card', '1 invoices', '1,000.00 SAR'],
      ['Cash', '1 invoices', '115.00 SAR'],
    ])
    expect(view.findAll('[data-test="top-products"] tbody td').map((td) => td.text())).toEqual(['Flour', '2', '100.00 SAR'])
  })

  test('a custom range needs both dates; an empty period says so', async () => {
    await show(ReportsView, '.reports-chart-empty')
    expect(text('.reports-chart-empty')).toBe('No sales found in the selected period')
    await field('from').setValue('')
    expect(view.find('[data-preset="month"]').attributes('aria-pressed')).toBe('false')
    expect(view.find('[data-test="reports-apply"]').attributes('disabled')).toBeDefined()
    await view.find('[data-test="reports-refresh"]').trigger('click')
    await settle('[data-test="reports-error"]')
    expect(text('[data-test="reports-error"]')).toBe('Select a date range first')
  })
})
