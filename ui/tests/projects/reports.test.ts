// The money of one project over a real SQLite: the totals, the linked lists and the financial
// summary over a fixture with a sale, a purchase, an expense, certificates, payments and
// subcontracts.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  createProject,
  createProjectCertificate,
  createProjectExpense,
  createProjectItem,
  createProjectPayment,
  createProjectPurchase,
  createProjectSale,
  createProjectSubcontract,
  getProjectFinancialSummary,
  getProjectSalesPurchasesTotals,
  listProjectExpenses,
  listProjectPurchases,
  listProjectSales,
  type ProjectItemRecord,
  type ProjectRecord,
} from '../../src/projects'
import { addProduct } from '../pos/catalogue'
import { addCustomer, addSupplier, signIn } from './fixture'

let env: FreshDatabase
let project: ProjectRecord
let floors: ProjectItemRecord
let walls: ProjectItemRecord
const sqlite = () => env.shell.sqlite()

function addSale(id: string, total: number, paid: number, at: string, itemIds: Array<string | null> = []): void {
  sqlite().prepare(
    `INSERT INTO sales (id, tenant_id, domain, warehouse_id, project_id, order_number, grand_total, paid_amount, payload, created_at, updated_at)
     VALUES (?, 't', 'd', 1, ?, 3, ?, ?, '{}', ?, ?)`,
  ).run(id, project.id, total, paid, at, at)
  for (const itemId of itemIds) {
    sqlite().prepare("INSERT INTO sale_items (sale_id, product_id, project_item_id, created_at) VALUES (?, 1, ?, ?)").run(id, itemId, at)
  }
}

function addPurchase(id: string, total: number, paid: number, at: string, itemIds: string[] = []): void {
  sqlite().prepare(
    `INSERT INTO purchases (id, reference_no, supplier_id, warehouse_id, project_id, grand_total, paid_amount, due_amount, payment_status, created_at, updated_at)
     VALUES (?, ?, 3, 1, ?, ?, ?, ?, '', ?, ?)`,
  ).run(id, 'PUR-' + id, project.id, total, paid, total - paid, at, at)
  for (const itemId of itemIds) {
    sqlite().prepare('INSERT INTO purchase_items (purchase_id, product_id, project_item_id, created_at) VALUES (?, 1, ?, ?)').run(id, itemId, at)
  }
}

function addExpense(id: string, amount: number, date: string, itemId: string | null): void {
  sqlite().prepare(
    `INSERT INTO expenses (id, reference_no, category, amount, payment_method, expense_date, project_id, project_item_id, created_at, updated_at)
     VALUES (?, ?, 'نقل', ?, 'card', ?, ?, ?, ?, ?)`,
  ).run(id, 'EXP-' + id, amount, date, project.id, itemId, date, date)
}

beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  env = await freshDatabase()
  addProduct(sqlite(), { id: 1, name: 'بلاط', stock: 50 })
  addProduct(sqlite(), { id: 2, name: 'تركيب', type: 'service', stock: null })
  addCustomer(sqlite(), 5, 'شركة الريم')
  addSupplier(sqlite(), 3, 'مؤسسة البناء')
  signIn(sqlite())
  project = await createProject({ name: 'برج الياسمين', customer_id: 5, contract_value: 100000 })
  floors = await createProjectItem({ project_id: project.id, name: 'أرضيات', budget_amount: 30000 })
  walls = await createProjectItem({ project_id: project.id, name: 'جدران، عزل', budget_amount: 20000 })
})
afterEach(() => {
  env.shell.dispose()
  vi.restoreAllMocks()
})

describe('the financial summary', () => {
  test('adds up every register of the project and nothing of another', async () => {
    await createProjectSale({
      project_id: project.id, warehouse_id: 1, customer_id: 5, paid_amount: 50, payment_mode: 'Cash',
      items: [
        { product_id: 1, project_item_id: floors.id, quantity: 2, unit_price: 57.5, discount: 5, tax_rate: 15 },
        { product_id: 2, quantity: 1, unit_price: 100, tax_rate: 15 },
      ],
    })
    await createProjectPurchase({
      project_id: project.id, supplier_id: 3, warehouse_id: 1, paid_amount: 200,
      items: [{ product_id: 1, project_item_id: floors.id, quantity: 10, unit_cost: 50, tax_rate: 0 }],
    })
    await createProjectExpense({ project_id: project.id, project_item_id: walls.id, category: 'نقل', amount: 75, payment_method: 'card' })
    const approved = { gross_amount: 1000, retention_percentage: 10, vat_amount: 150 }
    await createProjectCertificate({ project_id: project.id, ...approved, status: 'approved' })
    await createProjectCertificate({ project_id: project.id, gross_amount: 500, status: 'paid' })
    await createProjectCertificate({ project_id: project.id, gross_amount: 9000, status: 'submitted' })
    await createProjectPayment({ project_id: project.id, amount: 300 })
    await createProjectPayment({ project_id: project.id, amount: 200 })
    await createProjectSubcontract({ project_id: project.id, supplier_id: 3, contract_value: 4000, status: 'active' })
    await createProjectSubcontract({ project_id: project.id, supplier_id: 3, contract_value: 1000, status: 'cancelled' })
    const other = await createProject({ name: 'مستودع', contract_value: 5 })
    await createProjectPayment({ project_id: other.id, amount: 999 })

    expect(await getProjectFinancialSummary(project.id)).toEqual({
      contract_value: 100000,
      items_budget: 50000,
      sales_total: 241.5,
      sales_paid: 50,
      purchases_total: 500,
      expenses_total: 75,
      certificates_approved_total: 1550,
      payments_total: 500,
      subcontracts_total: 4000,
      current_cost: 575,
      current_profit: -333.5,
      contract_budget_profit: 50000,
      customer_receivable_from_sales: 191.5,
    })
    expect(await getProjectSalesPurchasesTotals(project.id)).toEqual({
      sales_total: 241.5, sales_paid: 50, purchases_total: 500, purchases_paid: 200, purchases_due: 300, expenses_total: 75,
    })
  })

  test('an unknown project gives zeros; overpaid sales never make the receivable negative', async () => {
    const zeros = await getProjectFinancialSummary('missing')
    expect(Object.values(zeros).every((v) => v === 0)).toBe(true)
    addSale('s1', 100, 150, '2026-01-01')
    expect((await getProjectFinancialSummary(project.id)).customer_receivable_from_sales).toBe(0)
  })
})

describe('linked lists', () => {
  test('sales read their payment state from the amounts and list each item name once, split at commas', async () => {
    addSale('zero', 0, 0, '2026-01-01')
    addSale('over', 100, 150, '2026-01-03', [floors.id, floors.id, walls.id])
    addSale('part', 100, 40, '2026-01-02', [null])
    const rows = await listProjectSales(project.id)
    expect(rows.map((r) => [r.id, r.payment_state, r.project_items])).toEqual([
      ['over', 'paid', ['أرضيات', 'جدران، عزل']],
      ['part', 'partial', []],
      ['zero', 'unpaid', []],
    ])
    expect(rows[0]).toMatchObject({ order_number: 3, customer_id: null, customer_name: null, payment_mode: null })
  })

  test('an item name with a comma is listed as two names', async () => {
    sqlite().prepare('UPDATE project_items SET name = ? WHERE id = ?').run('دهان, عزل', walls.id)
    addPurchase('p1', 10, 0, '2026-01-01', [walls.id])
    const [purchase] = await listProjectPurchases(project.id)
    expect(purchase).toMatchObject({
      reference_no: 'PUR-p1', supplier_name: 'مؤسسة البناء', payment_status: 'unpaid', purchase_status: 'received',
      project_items: ['دهان', 'عزل'], due_amount: 10,
    })
  })

  test('expenses carry their item name, latest expense date first', async () => {
    addExpense('e1', 10, '2026-01-01', walls.id)
    addExpense('e2', 20, '2026-03-01', null)
    expect((await listProjectExpenses(project.id)).map((e) => [e.id, e.project_item_name, e.amount])).toEqual([
      ['e2', null, 20],
      ['e1', 'جدران، عزل', 10],
    ])
  })
})
