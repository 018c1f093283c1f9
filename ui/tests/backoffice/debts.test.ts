// Debts over a real SQLite: payments checked by the service and by the trigger, balances that
// settle at the shown precision, and the cancellation rules.
import { describe, expect, test } from 'vitest'
import { useBackOfficeDb } from './backOffice'
import {
  addDebtPayment,
  cancelDebt,
  createDebt,
  getDebt,
  listDebtPayments,
  listDebts,
  type DebtInput,
} from '../../src/backoffice'

const db = useBackOfficeDb()
const owe = (amount: number, extra: Partial<DebtInput> = {}) =>
  createDebt({ direction: 'payable', party_name: ' Saleh ', amount, ...extra })
const pay = (debt_id: string, amount: number) => addDebtPayment({ debt_id, amount })
const balance = async (id: string) => {
  const debt = (await getDebt(id))!
  return { paid: debt.paid_amount, remaining: debt.remaining_amount, status: debt.status }
}

describe('recording a debt', () => {
  test('open for its whole amount, numbered from the debt counter, audited by direction', async () => {
    const debt = await owe(250, { party_phone: ' 0500 ', reason: '  ', due_date: '2026-04-01', debt_date: '2026-03-01' })
    expect(debt).toMatchObject({
      reference_no: 'DBT-000001', direction: 'payable', party_name: 'Saleh', party_phone: '0500', reason: null,
      original_amount: 250, paid_amount: 0, remaining_amount: 250, status: 'open',
      debt_date: '2026-03-01', due_date: '2026-04-01', created_by: null,
    })
    const lent = await createDebt({ direction: 'receivable', party_name: 'Huda', amount: 5 })
    expect([lent.debt_date, lent.due_date]).toEqual([lent.created_at, null])
    expect(db.all("SELECT description FROM audit_logs WHERE entity_type = 'debt' ORDER BY id")).toEqual([
      { description: 'تم تسجيل دين علينا DBT-000001' },
      { description: 'تم تسجيل دين لنا DBT-000002' },
    ])
  })

  test.each([
    [{ direction: 'Payable' }, 'نوع الدين غير صحيح'],
    [{ party_name: '   ' }, 'اسم الطرف مطلوب'],
    [{ amount: 0 }, 'مبلغ الدين يجب أن يكون أكبر من صفر'],
    [{ amount: Number.POSITIVE_INFINITY }, 'مبلغ الدين يجب أن يكون أكبر من صفر'],
  ])('%j is refused with "%s"', async (extra, text) => {
    await expect(owe(10, extra)).rejects.toThrow(text)
    expect(db.count('debts')).toBe(0)
  })
})

describe('paying a debt', () => {
  test('on 100: 40 makes it partial, 60 paid, and one more is refused as fully paid', async () => {
    const { id } = await owe(100)
    await pay(id, 40)
    expect(await balance(id)).toEqual({ paid: 40, remaining: 60, status: 'partial' })
    await pay(id, 60)
    expect(await balance(id)).toEqual({ paid: 100, remaining: 0, status: 'paid' })
    await expect(pay(id, 1)).rejects.toThrow('هذا الدين مسدد بالكامل')
    expect((await listDebtPayments(id)).map((p) => p.amount).sort()).toEqual([40, 60])
    expect(db.all("SELECT description FROM audit_logs WHERE action = 'payment'")).toHaveLength(2)
  })

  test.each([
    ['3.3 three times and 0.1 settle 10', 10, [3.3, 3.3, 3.3, 0.1]],
    ['0.10 then the shown 0.20 settle 0.30', 0.3, [0.1, 0.2]],
    ['a payment half a halala short still settles', 10, [9.996]],
  ])('%s', async (_case, amount, payments) => {
    const { id } = await owe(amount)
    for (const payment of payments) await pay(id, payment)
    expect((await balance(id)).status).toBe('paid')
    await expect(pay(id, 0.01)).rejects.toThrow('هذا الدين مسدد بالكامل')
  })

  test.each([
    ['0.01 above the remaining amount', 60.01, 'مبلغ الدفعة أكبر من المبلغ المتبقي'],
    ['a payment of 0', 0, 'مبلغ الدفعة غير صحيح'],
    ['no number', Number.NaN, 'مبلغ الدفعة غير صحيح'],
  ])('%s is refused and the debt is unchanged', async (_case, amount, text) => {
    const { id } = await owe(100)
    await pay(id, 40)
    const before = await getDebt(id)
    await expect(pay(id, amount)).rejects.toThrow(text)
    expect(await getDebt(id)).toEqual(before)
  })

  test('the trigger keeps the same rules for a writer that skips the service', async () => {
    const { id } = await owe(0.3)
    const insert = (payment: string, amount: number) =>
      db.run(
        `INSERT INTO debt_payments (id, debt_id, amount, payment_date, created_at) VALUES (?, ?, ?, '2026-01-02', '2026-01-02')`,
        payment, id, amount,
      )
    expect(() => insert('p0', 0.31)).toThrow('مبلغ الدفعة أكبر من المبلغ المتبقي')
    insert('p1', 0.1)
    insert('p2', 0.2)
    expect(await balance(id)).toEqual({ paid: 0.3, remaining: 0, status: 'paid' })
    expect(() => insert('p3', 0.001)).toThrow('هذا الدين مسدد بالكامل')
  })

  test('a missing or cancelled debt takes no payment', async () => {
    const { id } = await owe(10)
    await cancelDebt(id)
    await expect(pay(id, 1)).rejects.toThrow('لا يمكن إضافة دفعة لدين ملغي')
    await expect(pay('nope', 1)).rejects.toThrow('الدين غير موجود')
  })
})

describe('cancelling a debt', () => {
  test('an open debt is cancelled with its amounts kept, once', async () => {
    const debt = await owe(70)
    await cancelDebt(debt.id, 2)
    expect(await balance(debt.id)).toEqual({ paid: 0, remaining: 70, status: 'cancelled' })
    expect(db.one("SELECT user_id, description FROM audit_logs WHERE action = 'cancel'")).toEqual({
      user_id: 2, description: 'تم إلغاء الدين DBT-000001',
    })
    await expect(cancelDebt(debt.id)).rejects.toThrow('الدين ملغي مسبقًا')
  })

  test('a debt with payments, or none at all, cannot be cancelled', async () => {
    const { id } = await owe(70)
    await pay(id, 1)
    await expect(cancelDebt(id)).rejects.toThrow('لا يمكن إلغاء دين عليه دفعات. سجّل تسوية أو عكس الدفعات أولًا.')
    await expect(cancelDebt('nope')).rejects.toThrow('الدين غير موجود')
  })
})

test('the list puts open and partial debts first, by due date or else debt date', async () => {
  const paid = await owe(1, { debt_date: '2026-01-01' })
  await pay(paid.id, 1)
  const late = await owe(1, { debt_date: '2026-01-01', due_date: '2026-06-01' })
  const early = await owe(1, { debt_date: '2026-03-01' })
  const partial = await owe(2, { debt_date: '2026-05-01' })
  await pay(partial.id, 1)
  expect((await listDebts()).map((d) => d.id)).toEqual([early.id, partial.id, late.id, paid.id])
})
