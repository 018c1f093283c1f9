// Expenses over a real SQLite: the cash movement of a cash expense written with it or not at
// all, deletion taking the movement away, the project links and the refusals.
import { describe, expect, test } from 'vitest'
import { useBackOfficeDb } from './backOffice'
import {
  closeShift,
  createExpense,
  deleteExpense,
  getExpense,
  getShift,
  getShiftSummary,
  listExpenses,
  openShift,
  type ExpenseInput,
} from '../../src/backoffice'

const db = useBackOfficeDb()
const expenseMovements = () =>
  db.all<{ shift_id: string; amount: number; reference_id: string; description: string; created_by: number | null }>(
    "SELECT shift_id, amount, reference_id, description, created_by FROM cash_movements WHERE type = 'expense'",
  )
const spend = (extra: Partial<ExpenseInput> = {}) =>
  createExpense({ category: ' صيانة ', amount: 30, payment_method: 'cash', ...extra })

describe('a cash expense and its movement', () => {
  test('a cash expense on an open shift moves cash out of it; card or no shift moves none', async () => {
    const shift = await openShift({ user_id: 4, opening_cash: 100 })
    const expense = await spend({ shift_id: shift.id, payment_method: ' Cash ', created_by: 4, description: ' pump ' })
    expect(expense).toMatchObject({
      reference_no: 'EXP-000001', category: 'صيانة', amount: 30, payment_method: 'Cash', shift_id: shift.id,
      description: 'pump', created_by: 4, project_id: null, project_item_id: null,
    })
    expect(expense.expense_date).toBe(expense.created_at)
    expect(expenseMovements()).toEqual([
      { shift_id: shift.id, amount: 30, reference_id: expense.id, description: 'مصروف EXP-000001', created_by: 4 },
    ])
    expect((await getShift(shift.id))!.expected_cash).toBe(70)

    await spend({ shift_id: shift.id, payment_method: 'card' })
    await spend({ payment_method: 'cash' })
    expect(expenseMovements()).toHaveLength(1)
    expect(await getExpense(expense.id)).toEqual(expense)
    expect(db.all("SELECT action, entity_type, description FROM audit_logs WHERE entity_id = ? ORDER BY id", expense.id))
      .toEqual([{ action: 'create', entity_type: 'expense', description: 'تم إنشاء المصروف EXP-000001' }])
  })

  test('a cash expense naming a closed or missing shift is refused and stores nothing', async () => {
    const shift = await openShift({ user_id: 1, opening_cash: 50 })
    await closeShift({ shift_id: shift.id, actual_cash: 50 })
    const closedBefore = await getShift(shift.id)
    await expect(spend({ shift_id: shift.id })).rejects.toThrow('لا يمكن تسجيل حركة على وردية مغلقة')
    await expect(spend({ shift_id: 'no-such-shift' })).rejects.toThrow('الوردية غير موجودة')
    expect([db.count('expenses'), expenseMovements().length]).toEqual([0, 0])
    expect(await getShift(shift.id)).toEqual(closedBefore)
  })

  test('deleting a cash expense removes its movement: the summary rises at once, the stored figure at the next movement', async () => {
    const shift = await openShift({ user_id: 1, opening_cash: 100 })
    const expense = await spend({ shift_id: shift.id, amount: 25 })
    await deleteExpense(expense.id, 1)
    expect([await getExpense(expense.id), expenseMovements()]).toEqual([null, []])
    expect((await getShiftSummary(shift.id)).expected_cash).toBe(100)
    expect((await getShift(shift.id))!.expected_cash).toBe(75)
    const audit = db.one<{ user_id: number; old_values: string; description: string }>(
      "SELECT user_id, old_values, description FROM audit_logs WHERE action = 'delete'",
    )
    expect({ ...audit, old_values: JSON.parse(audit.old_values) }).toEqual({
      user_id: 1, old_values: expense, description: 'تم حذف المصروف EXP-000001',
    })
    await expect(deleteExpense(expense.id, 1)).rejects.toThrow('المصروف غير موجود')
  })

  test('deleting the expense of a closed shift removes the movement and leaves the closed figures', async () => {
    const shift = await openShift({ user_id: 1, opening_cash: 100 })
    const expense = await spend({ shift_id: shift.id })
    await closeShift({ shift_id: shift.id, actual_cash: 70 })
    const closed = await getShift(shift.id)
    await deleteExpense(expense.id, null)
    expect(expenseMovements()).toEqual([])
    expect(await getShift(shift.id)).toEqual(closed)
  })
})

describe('expense input', () => {
  test.each([
    [{ category: '  ' }, 'تصنيف المصروف مطلوب'],
    [{ amount: 0 }, 'قيمة المصروف يجب أن تكون أكبر من صفر'],
    [{ amount: Number.NaN }, 'قيمة المصروف يجب أن تكون أكبر من صفر'],
    [{ project_id: 'missing' }, 'المشروع المحدد غير موجود'],
    [{ project_item_id: 'i1' }, 'لا يمكن ربط بند مشروع بدون مشروع'],
    [{ project_id: 'p1', project_item_id: 'i2' }, 'بند المشروع المحدد غير تابع لهذا المشروع'],
  ])('%j is refused before a reference is drawn', async (extra, text) => {
    db.addProject('p1', ['i1'])
    db.addProject('p2', ['i2'])
    await expect(spend(extra)).rejects.toThrow(text)
    expect([db.count('expenses'), db.nextNumber('expense')]).toEqual([0, 1])
  })

  test('project fields are stored with the expense; a given date is kept as it is', async () => {
    db.addProject('p1', ['i1'])
    const expense = await spend({ project_id: ' p1 ', project_item_id: 'i1 ', payment_method: 'bank_transfer', expense_date: '2026-03-04' })
    expect(db.one('SELECT project_id, project_item_id, expense_date FROM expenses WHERE id = ?', expense.id)).toEqual({
      project_id: 'p1', project_item_id: 'i1', expense_date: '2026-03-04',
    })
  })

  test('the list reads the latest expense date first, then the latest created', async () => {
    const a = await spend({ expense_date: '2026-03-01' })
    const b = await spend({ expense_date: '2026-03-05' })
    const c = await spend({ expense_date: '2026-03-01' })
    db.run("UPDATE expenses SET created_at = '2027-01-01' WHERE id = ?", c.id)
    expect((await listExpenses()).map((e) => e.id)).toEqual([b.id, c.id, a.id])
  })
})
