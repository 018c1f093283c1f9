// Shifts over a real SQLite: opening and closing with their movements, the expected cash and the
// summary that other services' movements feed.
import { describe, expect, test } from 'vitest'
import { useBackOfficeDb } from './backOffice'
import { recordCashMovement } from '../../src/pos'
import {
  closeShift,
  createExpense,
  getOpenShiftForUser,
  getShift,
  getShiftSummary,
  listShifts,
  openShift,
  recomputeShiftExpectedCash,
} from '../../src/backoffice'

const db = useBackOfficeDb()
const movements = (shiftId: string) =>
  db.all<{ type: string; amount: number }>(
    'SELECT type, amount FROM cash_movements WHERE shift_id = ? ORDER BY rowid',
    shiftId,
  )

describe('the expected cash of a shift', () => {
  test('opening 100, a cash expense of 30 and a cash refund of 20 expect 50; 45 counted closes at -5', async () => {
    const shift = await openShift({ user_id: 1, opening_cash: 100 })
    await createExpense({ category: 'صيانة', amount: 30, payment_method: 'cash', shift_id: shift.id, created_by: 1 })
    await recordCashMovement({ shift_id: shift.id, type: 'refund', amount: 20, reference_type: 'sale_return', reference_id: 'r1' })

    expect(await getShiftSummary(shift.id)).toEqual({
      opening_cash: 100, cash_sales: 0, cash_in: 0, cash_out: 0, expenses: 30, refunds: 20, expected_cash: 50,
    })
    const closed = await closeShift({ shift_id: shift.id, actual_cash: 45, closing_note: '  short  ' })
    expect(closed).toMatchObject({ status: 'closed', expected_cash: 50, actual_cash: 45, difference: -5, closing_note: 'short' })
    // the closing movement touches updated_at once more
    expect({ ...(await getShift(shift.id)), updated_at: closed.updated_at }).toEqual(closed)
    expect(movements(shift.id)).toEqual([
      { type: 'opening', amount: 100 },
      { type: 'expense', amount: 30 },
      { type: 'refund', amount: 20 },
      { type: 'closing', amount: 45 },
    ])
    // the closing movement counts nowhere
    expect((await getShiftSummary(shift.id)).expected_cash).toBe(50)
    expect(db.all('SELECT user_id, action, entity_id, description FROM audit_logs WHERE entity_type = ? ORDER BY id', 'shift')).toEqual([
      { user_id: 1, action: 'open', entity_id: shift.id, description: 'تم فتح الوردية' },
      { user_id: 1, action: 'close', entity_id: shift.id, description: 'تم إغلاق الوردية' },
    ])
    expect(JSON.parse(db.one<{ new_values: string }>("SELECT new_values FROM audit_logs WHERE action = 'close'").new_values))
      .toEqual({ expected_cash: 50, actual_cash: 45, difference: -5, status: 'closed' })
  })

  test('recompute stores what the movements say; an unknown shift is refused and summarised as zeros', async () => {
    const shift = await openShift({ user_id: 1, opening_cash: 10 })
    db.run("UPDATE shifts SET expected_cash = 999 WHERE id = ?", shift.id)
    expect(await recomputeShiftExpectedCash(shift.id)).toBe(10)
    expect((await getShift(shift.id))!.expected_cash).toBe(10)
    await expect(recomputeShiftExpectedCash('nope')).rejects.toThrow('الوردية غير موجودة')
    expect(await getShiftSummary('nope')).toEqual({
      opening_cash: 0, cash_sales: 0, cash_in: 0, cash_out: 0, expenses: 0, refunds: 0, expected_cash: 0,
    })
  })
})

describe('opening a shift', () => {
  test('no cash, or a negative amount, opens at 0 with no movement and no warehouse', async () => {
    const shift = await openShift({ user_id: 2, opening_cash: -5, warehouse_id: 0 })
    expect(shift).toMatchObject({
      user_id: 2, warehouse_id: null, opening_cash: 0, expected_cash: 0, status: 'open',
      closed_at: null, actual_cash: null, difference: null, closing_note: null,
    })
    expect(movements(shift.id)).toEqual([])
    expect(await getOpenShiftForUser(2)).toEqual(shift)
    expect(await getOpenShiftForUser(3)).toBeNull()
  })

  test('one open shift per user; another user may open beside it; a bad user id is refused', async () => {
    const first = await openShift({ user_id: 1, opening_cash: 50, warehouse_id: 1 })
    await expect(openShift({ user_id: 1, opening_cash: 10 })).rejects.toThrow('يوجد وردية مفتوحة لهذا المستخدم')
    const other = await openShift({ user_id: 2, opening_cash: 0 })
    for (const user_id of [0, Number.NaN]) {
      await expect(openShift({ user_id, opening_cash: 1 })).rejects.toThrow('المستخدم غير صحيح')
    }
    expect(db.count('shifts')).toBe(2)
    expect((await listShifts()).map((s) => s.id).sort()).toEqual([first.id, other.id].sort())
    expect(first.warehouse_id).toBe(1)
  })

  test('the history lists the latest opened first', async () => {
    for (const [id, at] of [['a', '2026-01-01T08:00:00.000Z'], ['b', '2026-01-03T08:00:00.000Z'], ['c', '2026-01-02T08:00:00.000Z']]) {
      db.run(`INSERT INTO shifts (id, user_id, opened_at, status, created_at, updated_at) VALUES (?, 1, ?, 'closed', ?, ?)`, id, at, at, at)
    }
    expect((await listShifts()).map((s) => s.id)).toEqual(['b', 'c', 'a'])
  })
})

describe('closing a shift', () => {
  test('closing with nothing counted stores the whole expected cash as missing and records no movement', async () => {
    const shift = await openShift({ user_id: 1, opening_cash: 80 })
    const closed = await closeShift({ shift_id: shift.id, actual_cash: 0, closing_note: '   ' })
    expect(closed).toMatchObject({ actual_cash: 0, expected_cash: 80, difference: -80, closing_note: null })
    expect(movements(shift.id).map((m) => m.type)).toEqual(['opening'])
    expect(await getOpenShiftForUser(1)).toBeNull()
  })

  test.each([
    ['an unknown shift', 'nope', 10, 'الوردية غير موجودة'],
    ['a negative count', 'open', -1, 'الرصيد الفعلي غير صحيح'],
    ['no number', 'open', Number.NaN, 'الرصيد الفعلي غير صحيح'],
    ['a closed shift', 'closed', 10, 'الوردية مغلقة مسبقًا'],
  ])('%s is refused and nothing changes', async (_case, which, actual_cash, text) => {
    const open = await openShift({ user_id: 1, opening_cash: 20 })
    const closed = await openShift({ user_id: 2, opening_cash: 20 })
    await closeShift({ shift_id: closed.id, actual_cash: 20 })
    const ids: Record<string, string> = { open: open.id, closed: closed.id, nope: 'nope' }
    const before = db.all('SELECT * FROM shifts ORDER BY id')
    const movementCount = db.count('cash_movements')
    await expect(closeShift({ shift_id: ids[which], actual_cash })).rejects.toThrow(text)
    expect(db.all('SELECT * FROM shifts ORDER BY id')).toEqual(before)
    expect(db.count('cash_movements')).toBe(movementCount)
  })
})
