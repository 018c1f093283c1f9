// A cashier's shift: opened with the cash counted into the drawer, followed through the cash
// movements other services record against it, closed with the counted cash and the difference.
// Each user has at most one open shift (a read before the insert; the page blocks a second open).
import { getDatabase } from '../../data/database'
import { writeAuditLog } from '../../data/auditLog'
import { finiteOr, finiteOrNull, idOrNull, newLocalId, nowIso, trimOrNull } from '../../data/values'
import { recordCashMovement, refreshShiftExpectedCash, SHIFT_NOT_FOUND } from '../../pos'

export const INVALID_USER = 'المستخدم غير صحيح'
export const SHIFT_ALREADY_OPEN = 'يوجد وردية مفتوحة لهذا المستخدم'
export const SHIFT_ALREADY_CLOSED = 'الوردية مغلقة مسبقًا'
export const INVALID_ACTUAL_CASH = 'الرصيد الفعلي غير صحيح'

export interface ShiftRecord {
  id: string
  user_id: number
  warehouse_id: number | null
  opened_at: string
  closed_at: string | null
  opening_cash: number
  expected_cash: number
  actual_cash: number | null
  difference: number | null
  status: 'open' | 'closed' | string
  closing_note: string | null
  created_at: string
  updated_at: string
}

export interface ShiftSummary {
  opening_cash: number
  cash_sales: number
  cash_in: number
  cash_out: number
  expenses: number
  refunds: number
  expected_cash: number
}

export interface OpenShiftInput {
  user_id: number
  opening_cash?: number | null
  warehouse_id?: number | null
}

export interface CloseShiftInput {
  shift_id: string
  actual_cash: number
  closing_note?: string | null
}

const SHIFT_COLUMNS = `id, user_id, warehouse_id, opened_at, closed_at, opening_cash, expected_cash,
  actual_cash, difference, status, closing_note, created_at, updated_at`

function shiftFromRow(row: Record<string, unknown>): ShiftRecord {
  return {
    ...(row as unknown as ShiftRecord),
    user_id: finiteOr(row.user_id, 0),
    warehouse_id: finiteOrNull(row.warehouse_id),
    opening_cash: finiteOr(row.opening_cash, 0),
    expected_cash: finiteOr(row.expected_cash, 0),
    actual_cash: finiteOrNull(row.actual_cash),
    difference: finiteOrNull(row.difference),
  }
}

async function selectShifts(where: string, values: (string | number)[]): Promise<ShiftRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(`SELECT ${SHIFT_COLUMNS} FROM shifts ${where}`, values)
  return rows.map(shiftFromRow)
}

/** The user's open shift (the latest opened when there are several), or null; never fails for none. */
export async function getOpenShiftForUser(userId: number): Promise<ShiftRecord | null> {
  const rows = await selectShifts(
    "WHERE user_id = ? AND status = 'open' ORDER BY opened_at DESC LIMIT 1",
    [Number(userId)],
  )
  return rows[0] ?? null
}

export async function getShift(shiftId: string): Promise<ShiftRecord | null> {
  const rows = await selectShifts('WHERE id = ? LIMIT 1', [String(shiftId)])
  return rows[0] ?? null
}

/** Every shift, the latest opened first. */
export function listShifts(): Promise<ShiftRecord[]> {
  return selectShifts('ORDER BY opened_at DESC', [])
}

// The shift's own movements (opening and closing cash) reference the shift itself.
async function recordShiftMovement(
  shift: ShiftRecord,
  type: 'opening' | 'closing',
  amount: number,
  description: string,
): Promise<void> {
  await recordCashMovement({
    shift_id: shift.id,
    type,
    amount,
    reference_type: 'shift',
    reference_id: shift.id,
    description,
    created_by: shift.user_id,
  })
}

/**
 * Opens a shift for the user with the counted opening cash (negative counts as 0) and records
 * the opening movement when there is cash. Fails with INVALID_USER or SHIFT_ALREADY_OPEN before
 * writing.
 */
export async function openShift(input: OpenShiftInput): Promise<ShiftRecord> {
  const userId = finiteOr(input.user_id, 0)
  if (userId === 0) throw new Error(INVALID_USER)
  if (await getOpenShiftForUser(userId)) throw new Error(SHIFT_ALREADY_OPEN)
  const openingCash = Math.max(0, finiteOr(input.opening_cash, 0))
  const now = nowIso()
  const shift: ShiftRecord = {
    id: newLocalId(),
    user_id: userId,
    warehouse_id: idOrNull(input.warehouse_id),
    opened_at: now,
    closed_at: null,
    opening_cash: openingCash,
    expected_cash: openingCash,
    actual_cash: null,
    difference: null,
    status: 'open',
    closing_note: null,
    created_at: now,
    updated_at: now,
  }
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO shifts (${SHIFT_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [shift.id, shift.user_id, shift.warehouse_id, shift.opened_at, shift.closed_at,
      shift.opening_cash, shift.expected_cash, shift.actual_cash, shift.difference, shift.status,
      shift.closing_note, shift.created_at, shift.updated_at],
  )
  if (openingCash > 0) await recordShiftMovement(shift, 'opening', openingCash, 'رصيد افتتاح الوردية')
  await writeAuditLog({
    user_id: userId,
    action: 'open',
    entity_type: 'shift',
    entity_id: shift.id,
    new_values: shift,
    description: 'تم فتح الوردية',
  })
  console.log('Shift opened:', shift)
  return shift
}

/** Stores the shift's expected cash from its movements and answers it; SHIFT_NOT_FOUND for none. */
export async function recomputeShiftExpectedCash(shiftId: string): Promise<number> {
  if (!(await getShift(shiftId))) throw new Error(SHIFT_NOT_FOUND)
  return refreshShiftExpectedCash(shiftId)
}

/**
 * Closes an open shift with the counted cash: the expected cash is recomputed once more and
 * frozen with the difference (counted − expected, unrounded), then the closing movement is
 * recorded when cash was counted. Fails with SHIFT_NOT_FOUND, SHIFT_ALREADY_CLOSED or
 * INVALID_ACTUAL_CASH before writing.
 */
export async function closeShift(input: CloseShiftInput): Promise<ShiftRecord> {
  const shift = await getShift(input.shift_id)
  if (!shift) throw new Error(SHIFT_NOT_FOUND)
  if (shift.status === 'closed') throw new Error(SHIFT_ALREADY_CLOSED)
  const actualCash = finiteOrNull(input.actual_cash)
  if (actualCash === null || actualCash < 0) throw new Error(INVALID_ACTUAL_CASH)

  const expected = await recomputeShiftExpectedCash(shift.id)
  const now = nowIso()
  const closed: ShiftRecord = {
    ...shift,
    closed_at: now,
    expected_cash: expected,
    actual_cash: actualCash,
    difference: actualCash - expected,
    status: 'closed',
    closing_note: trimOrNull(input.closing_note),
    updated_at: now,
  }
  const db = await getDatabase()
  await db.execute(
    `UPDATE shifts SET closed_at = ?, expected_cash = ?, actual_cash = ?, difference = ?,
       status = 'closed', closing_note = ?, updated_at = ?
     WHERE id = ?`,
    [now, expected, actualCash, closed.difference, closed.closing_note, now, shift.id],
  )
  // After the status change: a closed shift still takes its closing movement.
  if (actualCash > 0) await recordShiftMovement(shift, 'closing', actualCash, 'إغلاق الوردية')
  await writeAuditLog({
    user_id: shift.user_id,
    action: 'close',
    entity_type: 'shift',
    entity_id: shift.id,
    old_values: shift,
    new_values: { expected_cash: expected, actual_cash: actualCash, difference: closed.difference, status: 'closed' },
    description: 'تم إغلاق الوردية',
  })
  console.log('Shift closed:', closed)
  return closed
}

/** The shift's movements summed by type; all zeros for no movement or no such shift. */
export async function getShiftSummary(shiftId: string): Promise<ShiftSummary> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    `SELECT
       COALESCE(SUM(CASE WHEN type = 'opening' THEN amount END), 0) AS opening_cash,
       COALESCE(SUM(CASE WHEN type = 'sale' THEN amount END), 0) AS cash_sales,
       COALESCE(SUM(CASE WHEN type = 'cash_in' THEN amount END), 0) AS cash_in,
       COALESCE(SUM(CASE WHEN type = 'cash_out' THEN amount END), 0) AS cash_out,
       COALESCE(SUM(CASE WHEN type = 'expense' THEN amount END), 0) AS expenses,
       COALESCE(SUM(CASE WHEN type = 'refund' THEN amount END), 0) AS refunds
     FROM cash_movements WHERE shift_id = ?`,
    [String(shiftId)],
  )
  const row = rows[0] ?? {}
  const sum = (key: string) => finiteOr(row[key], 0)
  const summary = {
    opening_cash: sum('opening_cash'),
    cash_sales: sum('cash_sales'),
    cash_in: sum('cash_in'),
    cash_out: sum('cash_out'),
    expenses: sum('expenses'),
    refunds: sum('refunds'),
  }
  return {
    ...summary,
    expected_cash:
      summary.opening_cash + summary.cash_sales + summary.cash_in - summary.cash_out - summary.expenses - summary.refunds,
  }
}
