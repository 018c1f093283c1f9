// Contracting projects against the real program in loopback mode: create a project, add two
// items, record a project sale paid in part, and see the sales tab, the overview and the report
// agree; every page and dialog is pictured in both interface languages.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { startApp, type App } from './support/app'
import { screenshotBothLanguages } from './support/screenshots'
import { DATABASE_URL } from '../../ui/src/data/database'

let app: App
let page: Page

function sql(query: string, values: unknown[] = []): Promise<unknown> {
  return app.invoke('plugin:sql|select', { db: DATABASE_URL, query, values })
}

const text = async (selector: string) => ((await page.textContent(selector)) ?? '').trim()
const figure = (panel: string, label: string) => text(`[data-test="${panel}"] [data-figure="${label}"]`)
const openTab = async (key: string) => {
  await page.click(`[data-tab="${key}"]`)
  await page.waitForSelector(`[data-tab="${key}"][aria-selected="true"]`)
}
async function picture(name: string): Promise<void> {
  await screenshotBothLanguages(page, name)
}
async function openDialog(tabKey: string, testId: string): Promise<void> {
  await openTab(tabKey)
  await page.click(`[data-test="tab-${tabKey}-add"]`)
  await page.waitForSelector(`[data-test="${testId}"]`)
}

beforeAll(async () => {
  app = await startApp()
  page = app.page
  await page.setViewportSize({ width: 1366, height: 768 })
  await page.waitForFunction(() => window.location.hash.startsWith('#/setup'))
  await sql(
    `INSERT INTO local_users (name, username, pin_hash, role, is_active, created_at, updated_at)
     VALUES ('Admin', 'admin', 'unused', 'admin', 1, 'now', 'now') RETURNING id`,
  )
  await sql(
    `INSERT INTO auth_session (token, user_id, user_name, tenant_id, domain, created_at, updated_at)
     VALUES ('standalone-till-mode1', 1, 'Admin', 'offline', 'offline.invalid', 'now', 'now') RETURNING id`,
  )
  await sql(
    `INSERT INTO customers (id, name, phone, payload, updated_at)
     VALUES (5, 'شركة الريم للمقاولات', '0501234567', '{}', 'now') RETURNING id`,
  )
  await sql(
    `INSERT INTO products (id, name, code, price, payload, updated_at)
     VALUES (1, 'بلاط بورسلان', 'TL-60', 57.5, '{"cost": 40, "tax_rate": 15}', 'now') RETURNING id`,
  )
  await sql(
    `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
     VALUES (1, 1, 100, 'now', 'now') RETURNING product_id`,
  )
  await sql(
    `INSERT INTO suppliers (name, is_active, created_at, updated_at)
     VALUES ('مؤسسة البناء الحديث', 1, 'now', 'now') RETURNING id`,
  )
  await page.evaluate(() => {
    window.location.hash = '#/projects'
  })
  await page.waitForSelector('[data-test="projects-empty"]')
})

afterAll(() => app?.stop())

describe('contracting projects', () => {
  it('creates a project, adds two items, sells to it in part, and every view agrees', async () => {
    expect(await page.getAttribute('[data-test="projects-page"]', 'dir')).toBe('rtl')
    await picture('projects-list-empty')

    await page.click('[data-test="project-new"]')
    await page.waitForSelector('[data-test="project-form-page"] [name="name"]')
    await page.fill('[name="name"]', 'فيلا سكنية - حي النرجس')
    await page.selectOption('[name="customer_id"]', '5')
    await page.fill('[name="location"]', 'الرياض')
    await page.fill('[name="contract_value"]', '100000')
    await page.fill('[name="start_date"]', '2026-03-01')
    await page.fill('[name="expected_end_date"]', '2026-02-28')
    await page.click('[data-test="project-form-submit"]')
    expect(await text('[data-test="project-form-error"]')).toBe('تاريخ النهاية المتوقع يجب أن يكون بعد تاريخ البداية')
    await page.fill('[name="expected_end_date"]', '2026-12-31')
    await picture('project-form-new')
    await page.click('[data-test="project-form-submit"]')

    await page.waitForSelector('[data-test="project-details"] [data-tab="overview"]')
    expect(await text('[data-test="project-subline"]')).toBe('PRJ-000001 · شركة الريم للمقاولات · الرياض')
    await picture('project-overview-empty')

    for (const [code, name, budget] of [['01', 'الأعمال الإنشائية', '40000'], ['02', 'التشطيبات', '25000']]) {
      await openDialog('items', 'item-dialog')
      await page.fill('[data-test="item-dialog"] [name="code"]', code)
      await page.fill('[data-test="item-dialog"] [name="name"]', name)
      await page.fill('[data-test="item-dialog"] [name="budget_amount"]', budget)
      if (code === '02') await picture('project-item-dialog')
      await page.click('[data-test="item-dialog-submit"]')
      await page.waitForSelector(`[data-item="${name}"]`)
    }
    await picture('project-items')

    await openDialog('sales', 'sale-dialog')
    // The project's customer is the sale's, and cannot be changed.
    expect(await page.isDisabled('[data-test="sale-dialog"] [name="customer_id"]')).toBe(true)
    await page.selectOption('[data-test="line-product"]', '1')
    const finishes = await page.$eval('[data-test="line-item"]', (select) =>
      [...(select as HTMLSelectElement).options].find((o) => o.text === '02 - التشطيبات')!.value,
    )
    await page.selectOption('[data-test="line-item"]', finishes)
    await page.fill('[data-test="line-quantity"]', '2')
    await page.fill('[data-test="line-discount"]', '5')
    await page.fill('[data-test="sale-dialog"] [name="paid_amount"]', '50')
    const lineTotal = await text('[data-test="line-total"]')
    expect(lineTotal).toContain('١٢٦٫٥٠')
    expect(await text('[data-test="sale-total"]')).toBe(lineTotal)
    await picture('project-sale-dialog')
    await page.click('[data-test="sale-dialog-submit"]')
    await page.waitForSelector('[data-test="sale-dialog"]', { state: 'detached' })
    expect(await text('[data-test="project-success"]')).toBe('تم إنشاء عملية البيع وربطها بالمشروع')

    const row = '[data-test="tab-sales"] tbody tr'
    await page.waitForSelector(row)
    const cells = await page.$$eval(`${row} td`, (tds) => tds.map((td) => td.textContent?.trim() ?? ''))
    expect(cells[1]).toBe('شركة الريم للمقاولات')
    expect(cells[2]).toBe('التشطيبات')
    expect(cells[3]).toBe(lineTotal)
    expect(cells[4]).toContain('٥٠٫٠٠')
    expect(cells[5]).toBe('جزئي')
    expect(await text('[data-test="tab-sales-total"]')).toBe(lineTotal)
    await picture('project-sales')

    await openTab('overview')
    expect(await text('[data-test="card-sales"] strong')).toBe(lineTotal)
    const receivable = await figure('overview-revenue', 'مستحق على العميل')
    expect(receivable).toContain('٧٦٫٥٠')
    expect(await figure('overview-revenue', 'المحصل من المبيعات')).toBe(cells[4])
    await picture('project-overview')

    await openTab('reports')
    expect(await figure('report-revenue', 'المبيعات / الفواتير')).toBe(lineTotal)
    expect(await figure('report-revenue', 'المحصل من المبيعات')).toBe(cells[4])
    expect(await figure('report-revenue', 'المستحق على العميل من المبيعات')).toBe(receivable)
    expect(await figure('report-cost', 'ميزانية بنود المشروع')).toContain('٦٥٬٠٠٠٫٠٠')
    await picture('project-reports')

    const stock = (await sql('SELECT quantity FROM product_warehouses WHERE product_id = 1')) as Array<{ quantity: number }>
    expect(stock[0].quantity).toBe(98)
  })

  it('records a purchase, an expense and every register through their dialogs, in right to left also in English', async () => {
    await page.click('[data-test="language-switch"] [lang="en"]')
    await page.waitForFunction(() => document.documentElement.lang === 'en')
    expect(await page.getAttribute('[data-test="project-details"]', 'dir')).toBe('rtl')
    await page.click('[data-test="language-switch"] [lang="ar"]')

    const dialogs: Array<[tab: string, dialog: string, fill: (d: string) => Promise<void>, row: string]> = [
      ['purchases', 'purchase-dialog', async (d) => {
        await page.selectOption(`${d} [name="supplier_id"]`, { label: 'مؤسسة البناء الحديث' })
        await page.selectOption(`${d} [data-test="line-product"]`, '1')
        await page.fill(`${d} [data-test="line-quantity"]`, '10')
        await page.fill(`${d} [name="paid_amount"]`, '200')
      }, '[data-purchase="PUR-000001"]'],
      ['expenses', 'expense-dialog', async (d) => {
        await page.fill(`${d} [name="category"]`, 'نقل')
        await page.fill(`${d} [name="amount"]`, '75')
        await page.selectOption(`${d} [name="payment_method"]`, 'card')
      }, '[data-expense="EXP-000001"]'],
      ['certificates', 'certificate-dialog', async (d) => {
        await page.fill(`${d} [name="gross_amount"]`, '10000')
        await page.fill(`${d} [name="retention_percentage"]`, '10')
        await page.fill(`${d} [name="discount_amount"]`, '500')
        await page.fill(`${d} [name="vat_amount"]`, '1500')
        await page.selectOption(`${d} [name="status"]`, 'approved')
        expect(await text('[data-test="certificate-net"]')).toContain('١٠٬٠٠٠٫٠٠')
      }, '[data-certificate="CERT-0001"]'],
      ['payments', 'payment-dialog', async (d) => {
        await page.selectOption(`${d} [name="certificate_id"]`, { index: 1 })
        await page.fill(`${d} [name="amount"]`, '3000')
      }, '[data-payment="PPAY-0001"]'],
      ['subcontracts', 'subcontract-dialog', async (d) => {
        await page.selectOption(`${d} [name="supplier_id"]`, { label: 'مؤسسة البناء الحديث' })
        await page.selectOption(`${d} [name="project_item_id"]`, { label: 'الأعمال الإنشائية' })
        await page.fill(`${d} [name="contract_value"]`, '20000')
      }, '[data-subcontract="SUB-0001"]'],
      ['documents', 'document-dialog', async (d) => {
        await page.fill(`${d} [name="title"]`, 'عقد تنفيذ المشروع')
        await page.fill(`${d} [name="file_path"]`, '/srv/projects/narjis/contract.pdf')
      }, '[data-document="عقد تنفيذ المشروع"]'],
    ]
    for (const [tab, dialog, fill, row] of dialogs) {
      await openDialog(tab, dialog)
      await fill(`[data-test="${dialog}"]`)
      await picture(`project-${dialog}`)
      await page.click(`[data-test="${dialog}-submit"]`)
      await page.waitForSelector(`[data-test="${dialog}"]`, { state: 'detached' })
      await page.waitForSelector(row)
      await picture(`project-${tab}`)
    }

    await openTab('reports')
    const currentCost = await figure('report-cost', 'التكلفة الفعلية الحالية')
    expect(currentCost).toContain('٥٣٥٫٠٠')
    expect(await figure('report-revenue', 'المستخلصات المعتمدة')).toContain('١٠٬٠٠٠٫٠٠')
    expect(await figure('report-revenue', 'دفعات العميل المسجلة')).toContain('٣٬٠٠٠٫٠٠')
    expect(await figure('report-cost', 'عقود مقاولي الباطن')).toContain('٢٠٬٠٠٠٫٠٠')
    expect(await figure('report-cost', 'المصروفات')).toContain('٧٥٫٠٠')
    await openTab('overview')
    expect(await text('[data-test="card-cost"] strong')).toBe(currentCost)
    expect(await figure('overview-cost', 'مستحق للموردين')).toContain('٢٦٠٫٠٠')

    // A document is deleted after its question; the item the sale is booked against is refused.
    await openTab('documents')
    await page.click('[data-test="document-delete"]')
    await page.waitForSelector('[data-test="project-delete-confirm"]')
    expect(await text('[data-test="project-delete-confirm"] p')).toBe('حذف المستند "عقد تنفيذ المشروع"؟')
    await page.click('[data-test="confirm-accept"]')
    await page.waitForSelector('[data-document]', { state: 'detached' })

    await openTab('items')
    await page.click('[data-item="التشطيبات"] [data-test="item-delete"]')
    await page.waitForSelector('[data-test="project-delete-confirm"]')
    await picture('project-delete-confirm')
    await page.click('[data-test="confirm-accept"]')
    await page.waitForSelector('[data-test="project-delete-confirm"]', { state: 'detached' })
    expect(await text('[data-test="project-error"]')).toBe('لا يمكن حذف بند مرتبط بعمليات مالية')
    expect(await page.$$('[data-test="tab-items"] tbody tr')).toHaveLength(2)
    await picture('project-item-refused')

    await page.click('a[href="#/projects"]')
    await page.waitForSelector('[data-project="PRJ-000001"]')
    expect(await text('[data-test="count-total"]')).toBe('١')
    await picture('projects-list')
  })
})
