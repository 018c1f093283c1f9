// The shifts, expenses, purchases and debts pages mounted with the real catalogues over a real
// SQLite: what each refuses before calling its service, and what it shows after.
import { afterEach, describe, expect, test } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import type { Component } from 'vue'
import { useBackOfficeDb } from './backOffice'
import { addProduct } from '../pos/catalogue'
import { until } from '../support/until'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import ShiftsView from '../../src/backoffice/shifts/ShiftsView.vue'
import ExpensesView from '../../src/backoffice/expenses/ExpensesView.vue'
import PurchasesView from '../../src/backoffice/purchases/PurchasesView.vue'
import DebtsView from '../../src/backoffice/debts/DebtsView.vue'
import { addDebtPayment, createDebt, openShift } from '../../src/backoffice'

const db = useBackOfficeDb()
let view: VueWrapper
afterEach(() => view?.unmount())

async function show(component: Component, props: Record<string, unknown>, ready: string): Promise<VueWrapper> {
  setAppLocale('en')
  view = mount(component, { props, global: { plugins: [appI18n] }, attachTo: document.body })
  await until(() => view.find(ready).exists())
  return view
}
const text = (selector: string) => view.find(selector).text().replace(/\s+/g, ' ').trim()
const field = (name: string) => view.find(`[name="${name}"]`)

describe('shifts page', () => {
  test('opens a shift, follows its cash and closes it with the live difference', async () => {
    await show(ShiftsView, { userId: 3 }, '[data-test="open-shift"]')
    await field('openingCash').setValue('-1')
    await view.find('[data-test="open-shift"]').trigger('submit')
    await until(() => view.find('[data-test="shifts-error"]').exists())
    expect(text('[data-test="shifts-error"]')).toBe('Invalid opening cash balance')
    expect(db.count('shifts')).toBe(0)

    await field('openingCash').setValue('100')
    await view.find('form').trigger('submit')
    await until(() => view.find('[data-test="shift-current"]').exists())
    expect(text('[data-test="shifts-success"]')).toBe('Shift opened successfully')
    expect(text('[data-card="expected"] strong')).toBe('100.00 SAR')
    expect((field('actualCash').element as HTMLInputElement).value).toBe('100')
    await field('actualCash').setValue('95.5')
    expect(text('[data-test="shift-difference"]')).toBe('-4.50 SAR')

    await view.find('[data-test="close-shift"]').trigger('submit')
    await until(() => view.find('[data-test="shift-open-panel"]').exists())
    expect(db.one('SELECT actual_cash, difference, status FROM shifts')).toEqual({ actual_cash: 95.5, difference: -4.5, status: 'closed' })
    expect(view.findAll('[data-test="shift-history"] tbody tr')).toHaveLength(1)
  })

  test('a missing user id is refused', async () => {
    await show(ShiftsView, { userId: null }, '[data-test="shifts-error"]')
    expect(text('[data-test="shifts-error"]')).toBe('Invalid user ID')
  })
})

describe('expenses page', () => {
  async function record(method: string): Promise<void> {
    await view.find('[data-test="add-expense"]').trigger('click')
    await field('category').setValue('Maintenance')
    await field('amount').setValue('30')
    await field('paymentMethod').setValue(method)
    await view.find('[data-test="expense-form"]').trigger('submit')
    await until(() => view.find('[data-test="expenses-error"]').exists() || view.find('[data-test="expenses-success"]').exists())
  }

  test('a cash expense needs the user\'s open shift; with one it moves cash out of it', async () => {
    await show(ExpensesView, { userId: 5 }, '.z-empty')
    await record('cash')
    expect(text('[data-test="expenses-error"]')).toBe('An open shift is required before recording a cash expense')
    expect(db.count('expenses')).toBe(0)

    const shift = await openShift({ user_id: 5, opening_cash: 100 })
    await view.find('[data-test="save-expense"]').trigger('submit')
    await until(() => view.find('[data-test="expenses-table"]').exists())
    expect(text('[data-test="expenses-success"]')).toBe('Expense recorded successfully')
    expect(db.one('SELECT expected_cash FROM shifts WHERE id = ?', shift.id)).toEqual({ expected_cash: 70 })
    expect(text('[data-expense="EXP-000001"]')).toContain('30.00 SAR')
  })

  test('an amount of 0 is refused before the service; deleting asks first', async () => {
    await show(ExpensesView, { userId: 5 }, '.z-empty')
    await view.find('[data-test="add-expense"]').trigger('click')
    await field('category').setValue('Rent')
    await view.find('[data-test="expense-form"]').trigger('submit')
    await until(() => view.find('[data-test="expenses-error"]').exists())
    expect(text('[data-test="expenses-error"]')).toBe('Category and amount are required')

    await field('amount').setValue('12')
    await field('paymentMethod').setValue('card')
    await view.find('[data-test="expense-form"]').trigger('submit')
    await until(() => view.find('[data-test="delete-expense"]').exists())
    await view.find('[data-test="delete-expense"]').trigger('click')
    expect(document.body.textContent).toContain('Delete expense EXP-000001?')
    document.querySelector<HTMLButtonElement>('[data-test="confirm-accept"]')!.click()
    await until(() => view.find('.z-empty').exists())
    expect(db.count('expenses')).toBe(0)
  })
})

describe('purchases page', () => {
  test('a received purchase paid as its total is shown is stored paid and listed', async () => {
    addProduct(db.env.shell.sqlite(), { id: 1, name: 'Flour', stock: 2 })
    await show(PurchasesView, {}, '.z-empty')
    await view.find('[data-test="new-purchase"]').trigger('click')
    await until(() => document.querySelector('[data-test="purchase-dialog"]') !== null)
    const dialog = () => view.findComponent({ name: 'PurchaseDialog' })
    await dialog().find('[name="product"]').setValue('1')
    await dialog().find('[name="unitCost"]').setValue('9.99')
    await dialog().find('[name="paidAmount"]').setValue('11.49')
    expect(dialog().find('[data-test="preview-total"]').text()).toBe('11.49 SAR')
    expect(dialog().find('[data-test="preview-status"]').text()).toBe('Paid')
    await dialog().find('form').trigger('submit')
    await until(() => view.find('[data-purchase="PUR-000001"]').exists())
    expect(text('[data-test="purchases-success"]')).toBe('Purchase invoice PUR-000001 created successfully')
    expect(text('[data-purchase="PUR-000001"] [data-test="payment-status"]')).toBe('Paid')
    expect(db.one('SELECT quantity FROM product_warehouses WHERE product_id = 1')).toEqual({ quantity: 3 })
  })

  test('with no warehouse the dialog stops at choosing one', async () => {
    db.run('DELETE FROM warehouses')
    await show(PurchasesView, {}, '.z-empty')
    await view.find('[data-test="new-purchase"]').trigger('click')
    await until(() => document.querySelector('[data-test="purchase-dialog"]') !== null)
    const dialog = view.findComponent({ name: 'PurchaseDialog' })
    await dialog.find('form').trigger('submit')
    await until(() => dialog.find('[data-test="purchase-error"]').exists())
    expect(dialog.find('[data-test="purchase-error"]').text()).toBe('Choose a warehouse')
  })
})

describe('debts page', () => {
  test('the payment dialog opens with the remaining amount, and saving it settles the debt', async () => {
    const debt = await createDebt({ direction: 'receivable', party_name: 'Huda', amount: 10 })
    for (const amount of [3.3, 3.3, 3.3]) await addDebtPayment({ debt_id: debt.id, amount })
    await show(DebtsView, {}, '[data-test="debts-table"]')
    expect(text('[data-card="receivable"] strong')).toBe('0.10 SAR')
    await view.find('[data-test="view-debt"]').trigger('click')
    await until(() => view.find('[data-test="add-payment"]').exists())
    await view.find('[data-test="add-payment"]').trigger('click')
    expect((field('paymentAmount').element as HTMLInputElement).value).toBe('0.1')
    await view.findComponent({ name: 'DebtPaymentDialog' }).find('form').trigger('submit')
    await until(() => text('[data-test="debt-details-status"]') === 'Paid')
    expect(view.find('[data-test="add-payment"]').exists()).toBe(false)
    expect(db.one('SELECT status FROM debts')).toEqual({ status: 'paid' })
  })

  test('cancelling a partly paid debt shows the service\'s refusal', async () => {
    const debt = await createDebt({ direction: 'payable', party_name: 'Saleh', amount: 50 })
    await addDebtPayment({ debt_id: debt.id, amount: 5 })
    await show(DebtsView, {}, '[data-test="cancel-debt"]')
    await view.find('[data-test="cancel-debt"]').trigger('click')
    expect(document.body.textContent).toContain('Do you want to cancel debt DBT-000001?')
    document.querySelector<HTMLButtonElement>('[data-test="confirm-accept"]')!.click()
    await until(() => view.find('[data-test="debts-error"]').exists())
    expect(text('[data-test="debts-error"]')).toBe('لا يمكن إلغاء دين عليه دفعات. سجّل تسوية أو عكس الدفعات أولًا.')
  })
})
