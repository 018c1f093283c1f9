// Money entering or leaving the cash drawer during a shift. Only writer of cash_movements; keeps
// the shift's expected cash current after every new movement. Sales record none.
import { getDatabase } from '../data/database'
import { newLocalId, nowIso, trimOrNull, finiteOr, finiteOrNull, idOrNull } from '../data/values'
import { writeAuditLog } from '../data/auditLog'
import { sqlStatement, writeAllOrNothing, type BatchStatement } from '../data/allOrNothing'

export const cashMovementTypes = [
  'opening',
  'sale',
  'refund',
  'expense',
  'cash_in',
  'cash_out',
  'closing',
] as const

export type CashMovementType = (typeof cashMovementTypes)[number]

export const SHIFT_REQUIRED = 'الوردية مطلوبة'
export const INVALID_MOVEMENT_TYPE = 'نوع حركة النقد غير صحيح'
export const AMOUNT_NOT_POSITIVE = 'قيمة الحركة يجب أن تكون أكبر من صفر'
export const SHIFT_NOT_FOUND = 'الوردية غير موجودة'
export const SHIFT_CLOSED = 'لا يمكن تسجيل حركة على وردية مغلقة'

export interface CashMovementInput {
  shift_id: string
  type: string
  amount: number
  reference_type?: string | null
  reference_id?: string | null
  description?: string | null
  created_by?: number | null
}

/** A cash_movements row as stored. */
export interface CashMovement {
  id: string
  shift_id: string
  type: CashMovementType
  amount: number
  reference_type: string | null
  reference_id: string | null
  description: string | null
  created_by: number | null
  created_at: string
}

function isMovementType(value: unknown): value is CashMovementType {
  return typeof value === 'string' && (cashMovementTypes as readonly string[]).includes(value)
}

function movementFromRow(row: CashMovement): CashMovement {
  return { ...row, amount: finiteOr(row.amount, 0), created_by: finiteOrNull(row.created_by) }
}

// Money in (opening, sale, cash_in) less money out (refund, expense, cash_out) over a shift's
// movements; closing counts as nothing. No rounding.
const EXPECTED_CASH_SUM = `COALESCE(SUM(CASE WHEN type IN ('opening', 'sale', 'cash_in') THEN amount
                              WHEN type IN ('refund', 'expense', 'cash_out') THEN -amount
                              ELSE 0 END), 0)`

/** The shift's expected cash: money in (opening, sale, cash_in) less money out (refund, expense, cash_out). */
export async function computeExpectedCash(shiftId: string): Promise<number> {
  const db = await getDatabase()
  const rows = await db.select<{ expected: number | null }>(
    `SELECT ${EXPECTED_CASH_SUM} AS expected FROM cash_movements WHERE shift_id = ?`,
    [shiftId],
  )
  return finiteOr(rows[0]?.expected, 0)
}

/** The UPDATE that stores the shift's expected cash from its movements as they stand when it runs. */
export function expectedCashUpdate(shiftId: string, at: string): BatchStatement {
  return sqlStatement(
    `UPDATE shifts SET expected_cash = (SELECT ${EXPECTED_CASH_SUM} FROM cash_movements WHERE shift_id = ?),
       updated_at = ?
     WHERE id = ?`,
    [shiftId, at, shiftId],
  )
}

/** Stores the computed expected cash on the shift and answers it. */
export async function refreshShiftExpectedCash(shiftId: string): Promise<number> {
  const expected = await computeExpectedCash(shiftId)
  const db = await getDatabase()
  await db.execute('UPDATE shifts SET expected_cash = ?, updated_at = ? WHERE id = ?', [
    expected,
    nowIso(),
    shiftId,
  ])
  return expected
}

async function existingMovement(
  shiftId: string,
  type: CashMovementType,
  referenceType: string,
  referenceId: string,
): Promise<CashMovement | null> {
  const db = await getDatabase()
  const rows = await db.select<CashMovement>(
    `SELECT id, shift_id, type, amount, reference_type, reference_id, description, created_by,
            created_at
     FROM cash_movements
     WHERE shift_id = ? AND type = ? AND reference_type = ? AND reference_id = ?
     ORDER BY created_at ASC, rowid ASC LIMIT 1`,
    [shiftId, type, referenceType, referenceId],
  )
  return rows.length > 0 ? movementFromRow(rows[0]) : null
}

/**
 * A checked movement ready to be written with other rows of the same document: either the
 * movement stored before for the same shift, type and reference (`existing`, nothing to write),
 * or the new movement with the statements that store it and refresh the shift's expected cash.
 * Write the statements in one batch, then `auditCashMovement`.
 */
export type PreparedCashMovement =
  | { existing: true; movement: CashMovement }
  | { existing: false; movement: CashMovement; statements: BatchStatement[] }

/**
 * Checks a movement of an open shift (a closed shift takes only its closing movement) without
 * writing anything. Fails with SHIFT_REQUIRED, INVALID_MOVEMENT_TYPE, AMOUNT_NOT_POSITIVE,
 * SHIFT_NOT_FOUND or SHIFT_CLOSED; SQL errors pass on.
 */
export async function prepareCashMovement(input: CashMovementInput): Promise<PreparedCashMovement> {
  const shiftId = String(input.shift_id ?? '').trim()
  if (shiftId === '') throw new Error(SHIFT_REQUIRED)
  if (!isMovementType(input.type)) throw new Error(INVALID_MOVEMENT_TYPE)
  const type = input.type
  const amount = finiteOr(input.amount, 0)
  if (amount <= 0) throw new Error(AMOUNT_NOT_POSITIVE)

  const db = await getDatabase()
  const shifts = await db.select<{ id: string; user_id: number; status: string }>(
    'SELECT id, user_id, status FROM shifts WHERE id = ? LIMIT 1',
    [shiftId],
  )
  if (shifts.length === 0) throw new Error(SHIFT_NOT_FOUND)
  if (shifts[0].status !== 'open' && type !== 'closing') throw new Error(SHIFT_CLOSED)

  const referenceType = trimOrNull(input.reference_type)
  const referenceId = trimOrNull(input.reference_id)
  if (referenceType !== null && referenceId !== null) {
    const existing = await existingMovement(shiftId, type, referenceType, referenceId)
    if (existing) return { existing: true, movement: existing }
  }

  const movement: CashMovement = {
    id: newLocalId(),
    shift_id: shiftId,
    type,
    amount,
    reference_type: referenceType,
    reference_id: referenceId,
    description: trimOrNull(input.description),
    created_by: idOrNull(input.created_by),
    created_at: nowIso(),
  }
  return { existing: false, movement, statements: cashMovementWrites(movement) }
}

/**
 * The row of a new movement and the shift's expected cash counting it. A document whose movement
 * names a reference drawn after the checks builds them again from the prepared movement.
 */
export function cashMovementWrites(movement: CashMovement): BatchStatement[] {
  return [
    sqlStatement(
      `INSERT INTO cash_movements (id, shift_id, type, amount, reference_type, reference_id,
         description, created_by, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [movement.id, movement.shift_id, movement.type, movement.amount, movement.reference_type,
        movement.reference_id, movement.description, movement.created_by, movement.created_at],
    ),
    expectedCashUpdate(movement.shift_id, movement.created_at),
  ]
}

/** The audit row of a movement that has just been written. */
export async function auditCashMovement(movement: CashMovement): Promise<void> {
  await writeAuditLog({
    user_id: movement.created_by,
    action: 'create',
    entity_type: 'cash_movement',
    entity_id: movement.id,
    new_values: movement,
    description: movement.description ?? `تم تسجيل حركة نقدية ${movement.type}`,
  })
}

/**
 * Records one movement of an open shift (a closed shift takes only its closing movement) and
 * answers it. With both reference fields, the same shift, type and reference answer the movement
 * stored first and write nothing. The row and the shift's new expected cash are written together.
 * Fails as `prepareCashMovement` does, before writing; SQL errors pass on.
 */
export async function recordCashMovement(input: CashMovementInput): Promise<CashMovement> {
  const prepared = await prepareCashMovement(input)
  if (prepared.existing) return prepared.movement
  await writeAllOrNothing(prepared.statements)
  await auditCashMovement(prepared.movement)
  return prepared.movement
}
