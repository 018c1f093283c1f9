// The back-office money pages in the real program, in English: a shift with a cash expense and
// a counted difference, a received purchase adding stock seen on the inventory page, and a debt
// paid off. Every page and dialog is photographed in Arabic and English.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { screenshot, screenshotBothLanguages } from './support/screenshots'
import { addProduct, select, startSignedIn, useLanguage } from './backoffice/session'

let app: App
const page = () => app.page

beforeAll(async () => {
  app = await startSignedIn()
  await useLanguage(page(), 'en')
}, 60_000)
afterAll(() => app?.stop())

const textOf = async (selector: string) => ((await page().textContent(selector)) ?? '').replace(/\s+/g, ' ').trim()
const go = async (key: string, ready: string) => {
  await page().click(`[data-nav="${key}"]`)
  await page().waitForSelector(ready)
}

describe('a shift with a cash expense', () => {
  it('opens a shift, pays an expense from it, sees the expected cash move and closes with a difference', async () => {
    await go('shifts', '[data-test="open-shift"]')
    await screenshotBothLanguages(page(), 'shifts-open')
    await page().setViewportSize({ width: 1024, height: 768 })
    await screenshotBothLanguages(page(), 'shifts-open-1024')
    await page().setViewportSize({ width: 1366, height: 768 })

    await page().fill('[name="openingCash"]', '200')
    await page().click('[data-test="open-shift"]')
    await page().waitForSelector('[data-test="shift-current"]')
    expect(await textOf('[data-card="expected"] strong')).toBe('200.00 SAR')

    await go('expenses', '[data-test="add-expense"]')
    await page().click('[data-test="add-expense"]')
    await page().fill('[name="category"]', 'Maintenance')
    await page().fill('[name="amount"]', '30')
    await page().fill('[name="description"]', 'Fridge repair')
    await screenshotBothLanguages(page(), 'expenses-form')
    await page().click('[data-test="save-expense"]')
    await page().waitForSelector('[data-expense="EXP-000001"]')
    expect(await textOf('[data-test="expenses-success"]')).toBe('Expense recorded successfully')
    await screenshotBothLanguages(page(), 'expenses')
    await page().click('[data-test="delete-expense"]')
    await page().waitForSelector('[data-test="expense-delete-dialog"]')
    await screenshotBothLanguages(page(), 'expenses-delete-dialog')
    await page().keyboard.press('Escape')
    await page().waitForSelector('[data-test="expense-delete-dialog"]', { state: 'detached' })

    await go('shifts', '[data-test="shift-current"]')
    expect(await textOf('[data-card="expenses"] strong')).toBe('30.00 SAR')
    expect(await textOf('[data-card="expected"] strong')).toBe('170.00 SAR')
    await page().fill('[name="actualCash"]', '165')
    expect(await textOf('[data-test="shift-difference"]')).toBe('-5.00 SAR')
    await screenshotBothLanguages(page(), 'shifts-current', { fullPage: true })
    await page().setViewportSize({ width: 1024, height: 768 })
    await screenshotBothLanguages(page(), 'shifts-current-1024', { fullPage: true })
    await page().setViewportSize({ width: 1366, height: 768 })

    await page().click('[data-test="close-shift"]')
    await page().waitForSelector('[data-test="shift-open-panel"]')
    expect(await textOf('[data-test="shifts-success"]')).toBe('Shift closed successfully')
    expect(await textOf('[data-test="shift-history"] tbody tr')).toContain('-5.00')
    await screenshotBothLanguages(page(), 'shifts-history', { fullPage: true })
    expect(await select(app, "SELECT type, amount FROM cash_movements ORDER BY rowid")).toEqual([
      { type: 'opening', amount: 200 },
      { type: 'expense', amount: 30 },
      { type: 'closing', amount: 165 },
    ])
  })
})

describe('a received purchase', () => {
  it('stores the invoice with its lines and adds the stock', async () => {
    await addProduct(app, { id: 501, name: 'Basmati Rice 5kg', code: 'RICE5', price: 45, stock: 4 })
    await addProduct(app, { id: 502, name: 'Olive Oil 1L', code: 'OIL1', price: 32 })
    await go('purchases', '[data-test="new-purchase"]')
    await page().click('[data-test="new-purchase"]')
    const dialog = '[data-test="purchase-dialog"]'
    await page().waitForSelector(dialog)
    await page().selectOption(`${dialog} [name="product"]`, '501')
    await page().fill(`${dialog} [name="quantity"]`, '10')
    await page().fill(`${dialog} [name="unitCost"]`, '30')
    await page().click('[data-test="add-line"]')
    await page().locator(`${dialog} [name="product"]`).nth(1).selectOption('502')
    await page().locator(`${dialog} [name="quantity"]`).nth(1).fill('6')
    await page().locator(`${dialog} [name="unitCost"]`).nth(1).fill('20')
    await page().locator(`${dialog} [name="discount"]`).nth(1).fill('5')
    await page().fill(`${dialog} [name="extraDiscount"]`, '15')
    await page().fill(`${dialog} [name="paidAmount"]`, '200')
    // 300 + 115 = 415 before tax, 15 % tax on the lines (62.25), less the extra 15
    expect(await textOf('[data-test="preview-total"]')).toBe('462.25 SAR')
    expect(await textOf('[data-test="preview-status"]')).toBe('Partially Paid')
    await screenshotBothLanguages(page(), 'purchases-new-dialog')
    await page().click('[data-test="save-purchase"]')
    await page().waitForSelector('[data-purchase="PUR-000001"]')
    expect(await textOf('[data-test="purchases-success"]')).toBe('Purchase invoice PUR-000001 created successfully')
    await screenshotBothLanguages(page(), 'purchases')
    expect(await select(app, 'SELECT product_id, quantity FROM product_warehouses WHERE product_id > 500 ORDER BY product_id')).toEqual([
      { product_id: 501, quantity: 14 },
      { product_id: 502, quantity: 6 },
    ])

    await page().click('[data-purchase="PUR-000001"] [data-test="view-purchase"]')
    await page().waitForSelector('[data-test="purchase-details"] [data-line="502"]')
    await screenshotBothLanguages(page(), 'purchases-details-dialog')
    await page().keyboard.press('Escape')

    await go('inventory', '[data-stock="502-1"]')
    expect(await textOf('[data-stock="501-1"] [data-test="stock-quantity"]')).toBe('14')
    expect(await textOf('[data-stock="502-1"] [data-test="stock-quantity"]')).toBe('6')
  })
})

describe('a debt paid off', () => {
  it('records a receivable and pays it off from the prefilled payment dialog', async () => {
    await go('debts', '[data-test="add-debt"]')
    await page().click('[data-test="add-debt"]')
    await page().waitForSelector('[data-test="debt-dialog"]')
    await page().click('[data-direction="receivable"]')
    await page().fill('[name="partyName"]', 'Huda Trading')
    await page().fill('[name="partyPhone"]', '0555123456')
    await page().fill('[name="amount"]', '250')
    await page().fill('[name="reason"]', 'Equipment loan')
    await screenshotBothLanguages(page(), 'debts-add-dialog')
    await page().click('[data-test="save-debt"]')
    await page().waitForSelector('[data-debt="DBT-000001"]')
    expect(await textOf('[data-test="debts-success"]')).toBe('Debt DBT-000001 was recorded successfully')
    expect(await textOf('[data-card="receivable"] strong')).toBe('250.00 SAR')
    await screenshotBothLanguages(page(), 'debts')

    await page().click('[data-debt="DBT-000001"] [data-test="view-debt"]')
    await page().waitForSelector('[data-test="add-payment"]')
    await page().click('[data-test="add-payment"]')
    await page().waitForSelector('[data-test="debt-payment-dialog"]')
    expect(await page().inputValue('[name="paymentAmount"]')).toBe('250')
    await page().fill('[name="paymentAmount"]', '100')
    await page().click('[data-test="save-payment"]')
    await page().waitForFunction(() => document.querySelector('[data-test="debt-details-status"]')?.textContent?.trim() === 'Partially Paid')
    await page().click('[data-test="add-payment"]')
    expect(await page().inputValue('[name="paymentAmount"]')).toBe('150')
    await screenshotBothLanguages(page(), 'debts-payment-dialog')
    await page().click('[data-test="save-payment"]')
    await page().waitForFunction(() => document.querySelector('[data-test="debt-details-status"]')?.textContent?.trim() === 'Paid')
    await page().waitForSelector('[data-test="debt-payments"] li:nth-child(2)')
    await screenshotBothLanguages(page(), 'debts-details-dialog')
    await page().keyboard.press('Escape')
    expect(await textOf('[data-debt="DBT-000001"] [data-test="debt-status"]')).toBe('Paid')
    expect(await textOf('[data-card="receivable"] strong')).toBe('0.00 SAR')
  })

  it('asks before cancelling a debt', async () => {
    await page().click('[data-test="add-debt"]')
    await page().fill('[name="partyName"]', 'Saleh')
    await page().fill('[name="amount"]', '40')
    await page().click('[data-test="save-debt"]')
    await page().waitForSelector('[data-debt="DBT-000002"] [data-test="cancel-debt"]')
    await page().click('[data-debt="DBT-000002"] [data-test="cancel-debt"]')
    await page().waitForSelector('[data-test="debt-cancel-dialog"]')
    await screenshotBothLanguages(page(), 'debts-cancel-dialog')
    await page().click('[data-test="confirm-accept"]')
    await page().waitForFunction(() =>
      document.querySelector('[data-debt="DBT-000002"] [data-test="debt-status"]')?.textContent?.trim() === 'Cancelled',
    )
    await screenshot(page(), 'debts-after-cancel-en')
  })
})
