// Shift cash movements over a real SQLite: the expected-cash sum, one row per reference, and the
// closed-shift rule.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { computeExpectedCash, recordCashMovement, type CashMovementInput } from '../../src/pos'

let env: FreshDatabase
const sqlite = () => env.shell.sqlite()
const movementCount = () =>
  (sqlite().prepare('SELECT COUNT(*) AS n FROM cash_movements').get() as { n: number }).n
const expectedOnShift = (id = 'shift-1') =>
  (sqlite().prepare('SELECT expected_cash FROM shifts WHERE id = ?').get(id) as { expected_cash: number }).expected_cash

function openShift(id: string, status = 'open'): void {
  sqlite()
    .prepare(
      `INSERT INTO shifts (id, user_id, warehouse_id, opened_at, status, created_at, updated_at)
       VALUES (?, 1, 1, ?, ?, ?, ?)`,
    )
    .run(id, '2026-01-01T08:00:00.000Z', status, '2026-01-01T08:00:00.000Z', '2026-01-01T08:00:00.000Z')
}

const move = (type: string, amount: number, extra: Partial<CashMovementInput> = {}) =>
  recordCashMovement({ shift_id: 'shift-1', type, amount, ...extra })

beforeEach(async () => {
  env = await freshDatabase()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  openShift('shift-1')
})
afterEach(() => {
  env.shell.dispose()
  vi.restoreAllMocks()
})

describe('expected cash', () => {
  test('money in less money out, closing counted as nothing, stored on the shift', async () => {
    await move('opening', 100, { reference_type: 'shift', reference_id: 'shift-1' })
    await move('refund', 30)
    await move('expense', 20)
    await move('cash_in', 5)
    await move('sale', 12.5)
    await move('cash_out', 7.25)
    expect(expectedOnShift()).toBe(60.25)
    sqlite().prepare("UPDATE shifts SET status = 'closed' WHERE id = 'shift-1'").run()
    await move('closing', 60.25, { reference_type: 'shift', reference_id: 'shift-1' })
    expect([await computeExpectedCash('shift-1'), expectedOnShift()]).toEqual([60.25, 60.25])
    expect(await computeExpectedCash('no-such-shift')).toBe(0)
  })
})

describe('recording a movement', () => {
  test('stores the row with trimmed fields and an audit entry', async () => {
    const movement = await move('cash_in', 5, {
      shift_id: ' shift-1 ', reference_type: '  ', reference_id: ' r1 ', description: '  ', created_by: 0,
    })
    expect(movement).toMatchObject({
      shift_id: 'shift-1', type: 'cash_in', amount: 5, reference_type: null, reference_id: 'r1',
      description: null, created_by: null,
    })
    expect(sqlite().prepare('SELECT * FROM cash_movements').get()).toEqual(movement)
    expect(sqlite().prepare('SELECT user_id, action, entity_type, entity_id, description FROM audit_logs').get()).toEqual({
      user_id: null, action: 'create', entity_type: 'cash_movement', entity_id: movement.id,
      description: 'تم تسجيل حركة نقدية cash_in',
    })
  })

  test('the same shift, type and reference twice writes one row; the second amount is ignored', async () => {
    const ref = { reference_type: 'sale_return', reference_id: 'ret-1', created_by: 3 }
    const first = await move('refund', 30, ref)
    const again = await move('refund', 99, ref)
    expect(again).toEqual(first)
    expect([movementCount(), expectedOnShift()]).toEqual([1, -30])
    await move('expense', 30, ref)
    await move('cash_in', 1)
    await move('cash_in', 1)
    expect(movementCount()).toBe(4)
  })

  test('a closed shift accepts only its closing movement, also for a reference seen before', async () => {
    const ref = { reference_type: 'expense', reference_id: 'exp-1' }
    await move('expense', 10, ref)
    sqlite().prepare("UPDATE shifts SET status = 'closed' WHERE id = 'shift-1'").run()
    await expect(move('expense', 10, ref)).rejects.toThrow('لا يمكن تسجيل حركة على وردية مغلقة')
    await expect(move('cash_in', 10)).rejects.toThrow('لا يمكن تسجيل حركة على وردية مغلقة')
    await expect(move('closing', 10)).resolves.toMatchObject({ type: 'closing' })
    expect(movementCount()).toBe(2)
  })

  test.each([
    [{ shift_id: '  ' }, 'الوردية مطلوبة'],
    [{ type: 'Opening' }, 'نوع حركة النقد غير صحيح'],
    [{ amount: 0 }, 'قيمة الحركة يجب أن تكون أكبر من صفر'],
    [{ amount: -4 }, 'قيمة الحركة يجب أن تكون أكبر من صفر'],
    [{ amount: 'ten' as unknown as number }, 'قيمة الحركة يجب أن تكون أكبر من صفر'],
    [{ shift_id: 'shift-9' }, 'الوردية غير موجودة'],
  ])('%j is refused with its text and writes nothing', async (change, message) => {
    await expect(recordCashMovement({ shift_id: 'shift-1', type: 'cash_in', amount: 5, ...change })).rejects.toThrow(message)
    expect(movementCount()).toBe(0)
  })
})
