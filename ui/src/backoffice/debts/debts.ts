// Amounts the business owes ("payable") or is owed ("receivable"). Payments are checked here and
// again by the database trigger that guards their insert; a second trigger applies each payment
// to its debt in the same statement, so the balance is never updated here. A remaining amount
// that shows as 0.00 counts as paid, and a payment may exceed the remaining amount by less than
// half a halala (the shown remaining amount always pays a debt off).
import { getDatabase } from '../../data/database'
import { nextDocumentNumber } from '../../data/documentNumbers'
import { writeAuditLog } from '../../data/auditLog'
import { finiteOr, finiteOrNull, idOrNull, newLocalId, nowIso, trimOrNull } from '../../data/values'
import { exceedsVisibly, isSettled } from '../money'

export const INVALID_DIRECTION = 'نوع الدين غير صحيح'
export const PARTY_REQUIRED = 'اسم الطرف مطلوب'
export const DEBT_AMOUNT_NOT_POSITIVE = 'مبلغ الدين يجب أن يكون أكبر من صفر'
export const SAVED_BUT_UNREADABLE = 'تم الحفظ لكن تعذر قراءة الدين'
export const DEBT_NOT_FOUND = 'الدين غير موجود'
export const DEBT_CANCELLED = 'لا يمكن إضافة دفعة لدين ملغي'
export const DEBT_FULLY_PAID = 'هذا الدين مسدد بالكامل'
export const INVALID_PAYMENT = 'مبلغ الدفعة غير صحيح'
export const PAYMENT_ABOVE_REMAINING = 'مبلغ الدفعة أكبر من المبلغ المتبقي'
export const ALREADY_CANCELLED = 'الدين ملغي مسبقًا'
export const CANCEL_WITH_PAYMENTS = 'لا يمكن إلغاء دين عليه دفعات. سجّل تسوية أو عكس الدفعات أولًا.'

export type DebtDirection = 'payable' | 'receivable'
export type DebtStatus = 'open' | 'partial' | 'paid' | 'cancelled'

export interface DebtRecord {
  id: string
  reference_no: string
  direction: DebtDirection | string
  party_name: string
  party_phone: string | null
  original_amount: number
  paid_amount: number
  remaining_amount: number
  debt_date: string
  due_date: string | null
  reason: string | null
  notes: string | null
  status: DebtStatus | string
  created_by: number | null
  created_at: string
  updated_at: string
}

export interface DebtPaymentRecord {
  id: string
  debt_id: string
  amount: number
  payment_date: string
  payment_method: string | null
  notes: string | null
  created_by: number | null
  created_at: string
}

export interface DebtInput {
  direction: string
  party_name: string
  party_phone?: string | null
  amount: number
  debt_date?: string | null
  due_date?: string | null
  reason?: string | null
  notes?: string | null
  created_by?: number | null
}

export interface DebtPaymentInput {
  debt_id: string
  amount: number
  payment_date?: string | null
  payment_method?: string | null
  notes?: string | null
  created_by?: number | null
}

export const debtPaymentMethods = ['cash', 'bank', 'card', 'other'] as const

const DEBT_COLUMNS = `id, reference_no, direction, party_name, party_phone, original_amount,
  paid_amount, remaining_amount, debt_date, due_date, reason, notes, status, created_by,
  created_at, updated_at`

function debtFromRow(row: Record<string, unknown>): DebtRecord {
  return {
    ...(row as unknown as DebtRecord),
    original_amount: finiteOr(row.original_amount, 0),
    paid_amount: finiteOr(row.paid_amount, 0),
    remaining_amount: finiteOr(row.remaining_amount, 0),
    created_by: finiteOrNull(row.created_by),
  }
}

/** Open and partial debts first, each group by due date (else debt date), then the latest created. */
export async function listDebts(): Promise<DebtRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    `SELECT ${DEBT_COLUMNS} FROM debts
     ORDER BY CASE WHEN status IN ('open', 'partial') THEN 0 ELSE 1 END,
              COALESCE(due_date, debt_date) ASC, created_at DESC`,
  )
  return rows.map(debtFromRow)
}

export async function getDebt(debtId: string): Promise<DebtRecord | null> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    `SELECT ${DEBT_COLUMNS} FROM debts WHERE id = ? LIMIT 1`,
    [String(debtId)],
  )
  return rows.length > 0 ? debtFromRow(rows[0]) : null
}

/** The debt's payments, the latest payment date first. */
export async function listDebtPayments(debtId: string): Promise<DebtPaymentRecord[]> {
  const db = await getDatabase()
  return db.select<DebtPaymentRecord>(
    `SELECT id, debt_id, amount, payment_date, payment_method, notes, created_by, created_at
     FROM debt_payments WHERE debt_id = ? ORDER BY payment_date DESC, created_at DESC`,
    [String(debtId)],
  )
}

const orNow = (value: unknown, now: string): string => (trimOrNull(value) === null ? now : String(value))

/**
 * Records a debt, open for its whole amount, and answers it as stored. Fails with
 * INVALID_DIRECTION, PARTY_REQUIRED or DEBT_AMOUNT_NOT_POSITIVE before writing.
 */
export async function createDebt(input: DebtInput): Promise<DebtRecord> {
  const direction = input.direction
  if (direction !== 'payable' && direction !== 'receivable') throw new Error(INVALID_DIRECTION)
  const partyName = String(input.party_name ?? '').trim()
  if (partyName === '') throw new Error(PARTY_REQUIRED)
  const amount = finiteOrNull(input.amount)
  if (amount === null || amount <= 0) throw new Error(DEBT_AMOUNT_NOT_POSITIVE)

  const id = newLocalId()
  const reference = await nextDocumentNumber('debt')
  const now = nowIso()
  const createdBy = idOrNull(input.created_by)
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO debts (${DEBT_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, 'open', ?, ?, ?)`,
    [id, reference, direction, partyName, trimOrNull(input.party_phone), amount, amount,
      orNow(input.debt_date, now), trimOrNull(input.due_date) === null ? null : String(input.due_date),
      trimOrNull(input.reason), trimOrNull(input.notes), createdBy, now, now],
  )
  await writeAuditLog({
    user_id: createdBy,
    action: 'create',
    entity_type: 'debt',
    entity_id: id,
    new_values: { reference_no: reference, direction, party_name: partyName, original_amount: amount },
    description: (direction === 'payable' ? 'تم تسجيل دين علينا ' : 'تم تسجيل دين لنا ') + reference,
  })
  const stored = await getDebt(id)
  if (!stored) throw new Error(SAVED_BUT_UNREADABLE)
  return stored
}

/**
 * Records one payment; the trigger applies it to the debt. Fails with DEBT_NOT_FOUND,
 * DEBT_CANCELLED, DEBT_FULLY_PAID, INVALID_PAYMENT or PAYMENT_ABOVE_REMAINING before writing
 * (the trigger refuses the same with the same texts).
 */
export async function addDebtPayment(input: DebtPaymentInput): Promise<void> {
  const debt = await getDebt(input.debt_id)
  if (!debt) throw new Error(DEBT_NOT_FOUND)
  if (debt.status === 'cancelled') throw new Error(DEBT_CANCELLED)
  if (debt.status === 'paid' || isSettled(debt.remaining_amount)) throw new Error(DEBT_FULLY_PAID)
  const amount = finiteOrNull(input.amount)
  if (amount === null || amount <= 0) throw new Error(INVALID_PAYMENT)
  if (exceedsVisibly(amount, debt.remaining_amount)) throw new Error(PAYMENT_ABOVE_REMAINING)

  const now = nowIso()
  const createdBy = idOrNull(input.created_by)
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO debt_payments (id, debt_id, amount, payment_date, payment_method, notes, created_by, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    [newLocalId(), debt.id, amount, orNow(input.payment_date, now), trimOrNull(input.payment_method),
      trimOrNull(input.notes), createdBy, now],
  )
  const after = await getDebt(debt.id)
  const remaining = Math.max(0, debt.remaining_amount - amount)
  await writeAuditLog({
    user_id: createdBy,
    action: 'payment',
    entity_type: 'debt',
    entity_id: debt.id,
    old_values: { paid_amount: debt.paid_amount, remaining_amount: debt.remaining_amount, status: debt.status },
    new_values: after
      ? { payment_amount: amount, paid_amount: after.paid_amount, remaining_amount: after.remaining_amount, status: after.status }
      : {
          payment_amount: amount,
          paid_amount: debt.paid_amount + amount,
          remaining_amount: remaining,
          status: isSettled(remaining) ? 'paid' : 'partial',
        },
    description: 'تم تسجيل دفعة على الدين ' + debt.reference_no,
  })
}

/** Cancels a debt nothing has been paid on; its amounts stay. */
export async function cancelDebt(debtId: string, userId?: number | null): Promise<void> {
  const debt = await getDebt(debtId)
  if (!debt) throw new Error(DEBT_NOT_FOUND)
  if (debt.status === 'cancelled') throw new Error(ALREADY_CANCELLED)
  if (debt.paid_amount > 0) throw new Error(CANCEL_WITH_PAYMENTS)
  const db = await getDatabase()
  await db.execute("UPDATE debts SET status = 'cancelled', updated_at = ? WHERE id = ?", [nowIso(), debt.id])
  await writeAuditLog({
    user_id: idOrNull(userId),
    action: 'cancel',
    entity_type: 'debt',
    entity_id: debt.id,
    old_values: debt,
    new_values: { status: 'cancelled' },
    description: 'تم إلغاء الدين ' + debt.reference_no,
  })
}
