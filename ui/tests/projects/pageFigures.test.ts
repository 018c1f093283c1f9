// What the project pages compute and show from the records they hold: the list's search and
// counters, the form's checks, the overview and register figures, labels, money, and the lookup
// lists read from the catalogue tables.
import { afterEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  overviewFigures,
  projectFormError,
  projectListCounters,
  projectMatches,
  registerTotals,
  type ProjectFormDates,
} from '../../src/projects/pageFigures'
import { formatMoney, formatPercent, methodLabel, PROJECT_PAYMENT_METHODS, purchasePaymentLabel, SALE_PAYMENT_MODES } from '../../src/projects/labels'
import { customerOptionLabel, listActiveSupplierChoices, listCustomerChoices, listProductChoices } from '../../src/projects/lookups'
import type { ProjectRecord, ProjectTotals } from '../../src/projects'
import { addCustomer, addSupplier } from './fixture'

const project = (p: Partial<ProjectRecord>): ProjectRecord => ({
  id: 'x', project_number: 'PRJ-000001', customer_id: null, customer_name: null, name: 'فيلا', description: null,
  location: null, contract_value: 0, start_date: null, expected_end_date: null, actual_end_date: null,
  status: 'draft', progress_percentage: 0, notes: null, created_by: null, created_at: '', updated_at: '', ...p,
})
const zeroTotals: ProjectTotals = { sales_total: 0, sales_paid: 0, purchases_total: 0, purchases_paid: 0, purchases_due: 0, expenses_total: 0 }

describe('the projects list', () => {
  const all = [
    project({ project_number: 'PRJ-000001', name: 'Villa Rose', status: 'active', contract_value: 1000, customer_name: 'شركة الريم' }),
    project({ project_number: 'PRJ-000002', name: 'مستودع', status: 'completed', contract_value: 500, location: 'Jeddah' }),
    project({ project_number: 'PRJ-000003', name: 'برج', status: 'active', contract_value: 250 }),
  ]

  test.each([
    ['prj-000002', '', ['PRJ-000002']],
    ['  VILLA ', '', ['PRJ-000001']],
    ['الريم', '', ['PRJ-000001']],
    ['jeddah', '', ['PRJ-000002']],
    ['', 'active', ['PRJ-000001', 'PRJ-000003']],
    ['prj', 'completed', ['PRJ-000002']],
    ['nothing', '', []],
  ])('search %j with status %j', (search, status, expected) => {
    expect(all.filter((p) => projectMatches(p, search, status)).map((p) => p.project_number)).toEqual(expected)
  })

  test('the status counters ignore the filter; the contract value follows it', () => {
    const shown = all.filter((p) => projectMatches(p, 'برج', ''))
    expect(projectListCounters(all, shown)).toEqual({ total: 3, active: 2, completed: 1, shownContractValue: 250 })
  })
})

describe('the project form', () => {
  const form = (f: Partial<ProjectFormDates>): ProjectFormDates => ({
    name: 'فيلا', contract_value: 0, start_date: '', expected_end_date: '', actual_end_date: '', ...f,
  })
  test.each<[Partial<ProjectFormDates>, string | null]>([
    [{ name: '  ' }, 'اسم المشروع مطلوب'],
    [{ contract_value: -1 }, 'قيمة العقد لا يمكن أن تكون سالبة'],
    [{ contract_value: '' }, null],
    [{ start_date: '2026-03-10', expected_end_date: '2026-03-09' }, 'تاريخ النهاية المتوقع يجب أن يكون بعد تاريخ البداية'],
    [{ start_date: '2026-03-10', expected_end_date: '2026-03-10' }, null],
    [{ start_date: '2026-03-10', actual_end_date: '2026-02-28' }, 'تاريخ الانتهاء الفعلي يجب أن يكون بعد تاريخ البداية'],
    [{ expected_end_date: '2020-01-01', actual_end_date: '2020-01-01' }, null],
  ])('%o → %s', (change, message) => {
    expect(projectFormError(form(change))).toBe(message)
  })
})

describe('the details figures', () => {
  test('a project without sales has no margin and its whole contract unbilled', () => {
    expect(overviewFigures({ contract_value: 5000 }, zeroTotals, [{ budget_amount: 1200 }, { budget_amount: 800 }])).toEqual({
      itemsBudget: 2000, totalCost: 0, currentProfit: 0, unbilledContract: 5000, receivable: 0, profitMargin: 0,
    })
  })

  test('costs above the sales give a negative profit and margin; an overpaid sale no receivable', () => {
    const totals = { ...zeroTotals, sales_total: 200, sales_paid: 260, purchases_total: 150, expenses_total: 100 }
    expect(overviewFigures({ contract_value: 100 }, totals, [])).toEqual({
      itemsBudget: 0, totalCost: 250, currentProfit: -50, unbilledContract: 0, receivable: 0, profitMargin: -25,
    })
  })

  test('register totals count approved and paid certificates and every subcontract but the cancelled', () => {
    const certificates = ['draft', 'submitted', 'approved', 'paid', 'rejected'].map((status, i) => ({ status, net_amount: 10 ** i }))
    const subcontracts = [{ status: 'active', contract_value: 7 }, { status: 'cancelled', contract_value: 90 }, { status: 'draft', contract_value: 3 }]
    expect(registerTotals(certificates, [{ amount: 2.5 }, { amount: 4 }], subcontracts)).toEqual({
      approvedCertificates: 1100, payments: 6.5, subcontracts: 10,
    })
  })
})

describe('labels and money', () => {
  test.each([
    ['PAID', 'مسدد'], ['partially_paid', 'جزئي'], ['Partial', 'جزئي'], ['unpaid', 'غير مسدد'], ['on_account', 'on_account'], ['', '—'], [null, '—'],
  ])('purchase payment status %j reads %s', (status, label) => {
    expect(purchasePaymentLabel(status)).toBe(label)
  })

  test('stored payment methods read as their dialog offers them', () => {
    expect([
      methodLabel(SALE_PAYMENT_MODES, 'Credit'),
      methodLabel(PROJECT_PAYMENT_METHODS, 'cheque'),
      methodLabel(PROJECT_PAYMENT_METHODS, 'wire'),
      methodLabel(PROJECT_PAYMENT_METHODS, null),
    ]).toEqual(['آجل', 'شيك', 'wire', '—'])
  })

  test('money has two Arabic decimals and the riyal sign; the margin at most one decimal', () => {
    expect(formatMoney(5)).toBe('٥٫٠٠ ر.س')
    expect(formatMoney(1234.567)).toBe('١٬٢٣٤٫٥٧ ر.س')
    expect(formatPercent(-33.333)).toMatch(/^؜?-٣٣٫٣٪؜?$/)
  })
})

describe('lookup lists', () => {
  let env: FreshDatabase
  afterEach(() => {
    env.shell.dispose()
    vi.restoreAllMocks()
  })

  test('products read price, cost and VAT rate with their fallbacks; unnamed rows show their id', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    env = await freshDatabase()
    const add = (id: number, name: string | null, price: number | null, payload: object) =>
      env.shell.sqlite().prepare('INSERT INTO products (id, name, code, price, payload, updated_at) VALUES (?, ?, ?, ?, ?, ?)')
        .run(id, name, id === 1 ? 'C-1' : null, price, JSON.stringify(payload), 'x')
    add(1, 'أ', 12, { cost: 7, tax_rate: 5 })
    add(2, 'ب', -3, { cost_price: 4, tax: { rate: 0 } })
    add(3, 'ج', null, { purchase_price: 2, tax_rate: 'x' })
    add(4, null, 1, { cost: -1, tax_rate: -2 })
    expect((await listProductChoices()).map((p) => [p.id, p.name, p.code, p.price, p.cost, p.tax_rate])).toEqual([
      [4, '#4', null, 1, 0, 0],
      [1, 'أ', 'C-1', 12, 7, 5],
      [2, 'ب', null, 0, 4, 0],
      [3, 'ج', null, 0, 2, 15],
    ])
    addCustomer(env.shell.sqlite(), 9, '', '0555')
    addSupplier(env.shell.sqlite(), 1, 'نشط')
    addSupplier(env.shell.sqlite(), 2, 'موقوف', false)
    const [customer] = await listCustomerChoices()
    expect([customerOptionLabel(customer, 'عميل #'), customerOptionLabel({ ...customer, phone: null }, '#')]).toEqual(['عميل #9 - 0555', '#9'])
    expect(await listActiveSupplierChoices()).toEqual([{ id: 1, name: 'نشط' }])
  })
})
