// Sales, purchases and expenses of a project over a real SQLite: the sale line arithmetic shared
// with the dialog, the checks that run before anything is written, each document stored with its
// project links in one write, and the links' audit rows.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  createProject,
  createProjectItem,
  createProjectExpense,
  createProjectPurchase,
  createProjectSale,
  saleLineFigures,
  saleTotals,
  type ProjectItemRecord,
  type ProjectRecord,
  type ProjectSaleInput,
} from '../../src/projects'
import { getLocalSale } from '../../src/pos'
import { getShiftSummary, openShift } from '../../src/backoffice'
import { addProduct, stockOf } from '../pos/catalogue'
import { addCustomer, addSupplier, auditRows, counterOf, signIn } from './fixture'

let env: FreshDatabase
let project: ProjectRecord
let item: ProjectItemRecord
const sqlite = () => env.shell.sqlite()
const count = (table: string) =>
  (sqlite().prepare(`SELECT COUNT(*) AS n FROM ${table}`).get() as { n: number }).n
const sale = (change: Partial<ProjectSaleInput> = {}): ProjectSaleInput => ({
  project_id: project.id,
  warehouse_id: 1,
  items: [{ product_id: 1, project_item_id: item.id, quantity: 2, unit_price: 57.5, discount: 5, tax_rate: 15, product_code: 'TL-1' }],
  paid_amount: 0,
  payment_mode: 'Cash',
  ...change,
})

beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  env = await freshDatabase()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  addProduct(sqlite(), { id: 1, name: 'بلاط', stock: 50 })
  addProduct(sqlite(), { id: 2, name: 'تركيب', type: 'service', stock: null })
  addCustomer(sqlite(), 5, 'شركة الريم')
  addSupplier(sqlite(), 3, 'مؤسسة البناء')
  signIn(sqlite(), 7)
  project = await createProject({ name: 'برج الياسمين', customer_id: 5 })
  item = await createProjectItem({ project_id: project.id, name: 'أرضيات' })
})
afterEach(() => {
  env.shell.dispose()
  vi.restoreAllMocks()
})

describe('sale line arithmetic', () => {
  test.each([
    // quantity, price, discount, rate → net, tax, total
    [2, 57.5, 5, 15, 110, 16.5, 126.5],
    [1, 9.99, 0, 15, 9.99, 1.5, 11.49],
    [1, 10, 25, 15, 0, 0, 0],
    [3, 10, -4, -15, 30, 0, 30],
    [0.5, 3.33, 0, 15, 1.665, 0.25, 1.91],
  ])('%d × %d − %d at %d %%', (quantity, unit_price, discount, tax_rate, net, tax, total) => {
    const figures = saleLineFigures({ quantity, unit_price, discount, tax_rate })
    expect(figures.net).toBeCloseTo(net, 10)
    expect([figures.tax, figures.total]).toEqual([tax, total])
  })

  test('the grand total adds the rounded line totals', () => {
    const lines = [{ quantity: 1, unit_price: 9.99, tax_rate: 15 }, { quantity: 1, unit_price: 0.1 }, { quantity: 1, unit_price: 0.2 }]
    expect(saleTotals(lines)).toEqual({ beforeTax: 9.99 + 0.1 + 0.2, tax: 1.5, grandTotal: 11.79 })
  })
})

describe('a project sale', () => {
  test('is stored with its project, its line items and the line arithmetic, and audited', async () => {
    const saleId = await createProjectSale(sale({
      items: [
        { product_id: 1, project_item_id: ` ${item.id} `, quantity: 2, unit_price: 57.5, discount: 5, tax_rate: 15, product_code: ' TL-1 ' },
        { product_id: 2, project_item_id: '', quantity: 1, unit_price: 100, tax_rate: 15 },
      ],
      paid_amount: 50,
      payment_mode: '',
      customer_id: 5,
    }))
    const stored = (await getLocalSale(saleId))!
    expect(stored).toMatchObject({
      project_id: project.id, customer_id: 5, warehouse_id: 1, grand_total: 241.5, paid_amount: 50,
      payment_mode: 'Credit', payment_status: 2, total_price: 215, total_qty: 3, tenant_id: 'offline',
    })
    const lines = sqlite().prepare('SELECT project_item_id, subtotal, payload FROM sale_items WHERE sale_id = ? ORDER BY id').all(saleId) as
      Array<{ project_item_id: string | null; subtotal: number; payload: string }>
    expect(lines.map((l) => [l.project_item_id, l.subtotal])).toEqual([[item.id, 126.5], [null, 115]])
    expect(JSON.parse(lines[0].payload)).toMatchObject({ tax: 16.5, discount: 5, product_code: 'TL-1', sale_unit: 'n/a' })
    expect(stockOf(sqlite(), 1)).toBe(48)
    const [audit] = auditRows(sqlite(), 'sale')
    expect(audit).toMatchObject({ user_id: 7, action: 'link_project', entity_id: saleId, description: 'تم ربط عملية البيع بالمشروع' })
    expect(JSON.parse(audit.new_values!)).toEqual({ project_id: project.id, project_item_ids: [item.id, null] })
  })

  test('1 × 9.99 at 15 % can be paid in full as shown: 11.49, payment status 4', async () => {
    const saleId = await createProjectSale(sale({
      items: [{ product_id: 1, quantity: 1, unit_price: 9.99, tax_rate: 15 }],
      paid_amount: 11.49,
    }))
    expect(await getLocalSale(saleId)).toMatchObject({ grand_total: 11.49, paid_amount: 11.49, payment_status: 4 })
  })

  test.each<[string, Partial<ProjectSaleInput>, string]>([
    ['no project', { project_id: '  ' }, 'المشروع مطلوب'],
    ['an unknown project', { project_id: 'missing' }, 'المشروع غير موجود'],
    ['no lines', { items: [] }, 'أضف صنفًا واحدًا على الأقل'],
    ['an item id that names no item', { items: [{ product_id: 1, project_item_id: 'other', quantity: 1, unit_price: 1 }] }, 'أحد بنود المشروع المحددة غير تابع لهذا المشروع'],
    ['no warehouse', { warehouse_id: 0 }, 'المستودع مطلوب'],
    ['a line without a product', { items: [{ product_id: null, quantity: 1, unit_price: 1 }] }, 'اختر الصنف لجميع سطور البيع'],
    ['a quantity of 0', { items: [{ product_id: 1, quantity: 0, unit_price: 1 }] }, 'كمية البيع يجب أن تكون أكبر من صفر'],
    ['a negative price', { items: [{ product_id: 1, quantity: 1, unit_price: -1 }] }, 'سعر البيع غير صحيح'],
    ['a paid amount above the total', { paid_amount: 126.51 }, 'المبلغ المدفوع أكبر من إجمالي البيع'],
  ])('%s is refused before anything is written', async (_, change, message) => {
    await expect(createProjectSale(sale(change))).rejects.toThrow(message)
    expect(count('sales') + count('sale_items')).toBe(0)
    expect(counterOf(sqlite(), 'sale')?.next_number).toBe(1)
    expect(stockOf(sqlite(), 1)).toBe(50)
  })

  test('an item of another project is refused', async () => {
    const other = await createProject({ name: 'مستودع' })
    const foreign = await createProjectItem({ project_id: other.id, name: 'سقف' })
    await expect(createProjectSale(sale({ items: [{ product_id: 1, project_item_id: foreign.id, quantity: 1, unit_price: 1 }] })))
      .rejects.toThrow('أحد بنود المشروع المحددة غير تابع لهذا المشروع')
    expect(count('sales')).toBe(0)
  })

  test('needs a signed-in session', async () => {
    sqlite().prepare('DELETE FROM auth_session').run()
    await expect(createProjectSale(sale())).rejects.toThrow('جلسة تسجيل الدخول غير موجودة')
    expect(count('sales')).toBe(0)
  })

  test("the sale's own refusals pass through and leave no linked half", async () => {
    await expect(createProjectSale(sale({ items: [{ product_id: 1, quantity: 51, unit_price: 1 }] })))
      .rejects.toThrow('الكمية المطلوبة من بلاط غير متوفرة')
    expect(count('sales') + auditRows(sqlite(), 'sale').length).toBe(0)
  })
})

describe('a project purchase', () => {
  const lines = () => [
    { product_id: 1, project_item_id: item.id, quantity: 10, unit_cost: 20, discount: 10, tax_rate: 15 },
    { product_id: 1, project_item_id: '', quantity: 2, unit_cost: 5, discount: -3, tax_rate: -1 },
  ]

  test('is stored with its project and line items in the same write, adds its stock and is audited', async () => {
    const purchase = await createProjectPurchase({
      project_id: project.id, supplier_id: 3, warehouse_id: 1, invoice_no: ' F-77 ', invoice_date: '2026-03-01',
      items: lines(), discount: 5, paid_amount: 100, purchase_status: '', notes: '',
    })
    expect(purchase).toMatchObject({
      project_id: project.id, supplier_id: 3, invoice_no: 'F-77', grand_total: 223.5,
      payment_status: 'partial', purchase_status: 'received', created_by: 7,
    })
    const stored = sqlite().prepare('SELECT project_id FROM purchases').get()
    expect(stored).toEqual({ project_id: project.id })
    expect(sqlite().prepare('SELECT project_item_id FROM purchase_items ORDER BY id').all()).toEqual([
      { project_item_id: item.id }, { project_item_id: null },
    ])
    expect(stockOf(sqlite(), 1)).toBe(62)
    const audit = auditRows(sqlite(), 'purchase').find((a) => a.action === 'link_project')!
    expect(audit).toMatchObject({ user_id: 7, entity_id: purchase.id, description: `تم ربط فاتورة الشراء ${purchase.reference_no} بالمشروع` })
    expect(JSON.parse(audit.new_values!)).toEqual({ project_id: project.id, project_item_ids: [item.id, null] })
  })

  test('an item of another project, or a purchase the service refuses, leaves no purchase behind', async () => {
    const other = await createProject({ name: 'مستودع' })
    const foreign = await createProjectItem({ project_id: other.id, name: 'سقف' })
    const base = { project_id: project.id, warehouse_id: 1, items: lines() }
    await expect(createProjectPurchase({ ...base, items: [{ ...lines()[0], project_item_id: foreign.id }] }))
      .rejects.toThrow('أحد بنود المشروع المحددة غير تابع لهذا المشروع')
    await expect(createProjectPurchase({ ...base, paid_amount: 1000 })).rejects.toThrow('المبلغ المدفوع أكبر من إجمالي فاتورة الشراء')
    await expect(createProjectPurchase({ ...base, project_id: '' })).rejects.toThrow('المشروع مطلوب')
    expect(count('purchases') + count('purchase_items') + auditRows(sqlite(), 'purchase').length).toBe(0)
    expect(stockOf(sqlite(), 1)).toBe(50)
  })
})

describe('a project expense', () => {
  test.each(['card', 'bank_transfer'])('a %s expense needs no shift and is stored with its project and item', async (method) => {
    const expense = await createProjectExpense({
      project_id: project.id, project_item_id: ` ${item.id}`, category: ' نقل ', amount: '150', payment_method: method,
      expense_date: '2026-03-02', description: '',
    })
    expect(expense).toMatchObject({
      project_id: project.id, project_item_id: item.id, category: 'نقل', amount: 150, shift_id: null, created_by: 7,
      expense_date: '2026-03-02', description: null,
    })
    expect(sqlite().prepare('SELECT project_id, project_item_id FROM expenses').get()).toEqual({ project_id: project.id, project_item_id: item.id })
    const audit = auditRows(sqlite(), 'expense').find((a) => a.action === 'link_project')!
    expect(audit).toMatchObject({ user_id: 7, description: `تم ربط المصروف ${expense.reference_no} بالمشروع` })
    expect(JSON.parse(audit.new_values!)).toEqual({ project_id: project.id, project_item_id: item.id })
  })

  test('a cash expense, in any letter case, needs the user\'s open shift and takes its amount from it', async () => {
    const cash = { project_id: project.id, category: 'عمالة', amount: 40, payment_method: '  CaSh ' }
    await expect(createProjectExpense(cash)).rejects.toThrow('يجب فتح وردية قبل تسجيل مصروف نقدي')
    expect(count('expenses')).toBe(0)
    const shift = await openShift({ user_id: 7, opening_cash: 100, warehouse_id: 1 })
    const expense = await createProjectExpense(cash)
    expect(expense.shift_id).toBe(shift.id)
    expect((await getShiftSummary(shift.id)).expected_cash).toBe(60)
  })

  test('a cash expense without a signed-in user is refused; so is an item of another project', async () => {
    const other = await createProject({ name: 'مستودع' })
    const foreign = await createProjectItem({ project_id: other.id, name: 'سقف' })
    await expect(createProjectExpense({ project_id: project.id, project_item_id: foreign.id, category: 'نقل', amount: 5 }))
      .rejects.toThrow('أحد بنود المشروع المحددة غير تابع لهذا المشروع')
    sqlite().prepare('DELETE FROM auth_session').run()
    await expect(createProjectExpense({ project_id: project.id, category: 'نقل', amount: 5, payment_method: 'cash' }))
      .rejects.toThrow('تعذر تحديد المستخدم الحالي للمصروف النقدي')
    expect(count('expenses')).toBe(0)
  })
})
