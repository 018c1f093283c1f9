// Customer payments received for a project. The only writer of project_payments; a payment
// changes nothing else (no sale's paid amount, no certificate's status, no cash movement) and
// writes no audit row.
import { getDatabase } from '../data/database'
import { idOrNull, newLocalId, nowIso, trimOrNull } from '../data/values'
import { nextProjectDocumentNumber, PROJECT_REGISTER_COUNTERS } from './projectNumbers'
import { amountOf, numberOrNull, textOf, todayUtc, trimmedOr } from './readers'
import type { NewProjectPayment, ProjectPaymentRecord } from './types'

export const PAYMENT_AMOUNT_NOT_POSITIVE = 'مبلغ الدفعة يجب أن يكون أكبر من صفر'
export const PAYMENT_NOT_CREATED = 'تعذر تسجيل دفعة العميل'

const PAYMENT_SELECT = `SELECT pp.*, c.name AS customer_name, pc.certificate_number AS certificate_number
  FROM project_payments pp
  LEFT JOIN customers c ON c.id = pp.customer_id
  LEFT JOIN project_certificates pc ON pc.id = pp.certificate_id`

type PaymentRow = Record<string, unknown>

function paymentFromRow(row: PaymentRow): ProjectPaymentRecord {
  return {
    id: textOf(row.id),
    project_id: textOf(row.project_id),
    customer_id: numberOrNull(row.customer_id),
    customer_name: trimOrNull(row.customer_name),
    certificate_id: trimOrNull(row.certificate_id),
    certificate_number: trimOrNull(row.certificate_number),
    sale_id: trimOrNull(row.sale_id),
    reference_number: textOf(row.reference_number),
    amount: amountOf(row.amount),
    payment_method: trimOrNull(row.payment_method),
    payment_date: textOf(row.payment_date),
    notes: trimOrNull(row.notes),
    created_by: numberOrNull(row.created_by),
    created_at: textOf(row.created_at),
    updated_at: textOf(row.updated_at),
  }
}

/** The project's payments with customer name and certificate number, latest payment date first. */
export async function listProjectPayments(projectId: string): Promise<ProjectPaymentRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<PaymentRow>(
    `${PAYMENT_SELECT} WHERE pp.project_id = ? ORDER BY pp.payment_date DESC, pp.created_at DESC`,
    [projectId],
  )
  return rows.map(paymentFromRow)
}

/**
 * Numbers (PPAY) and stores a payment dated today unless a date is given. Fails with
 * PAYMENT_AMOUNT_NOT_POSITIVE before drawing a number; an unknown project, customer or
 * certificate fails with the SQL error.
 */
export async function createProjectPayment(input: NewProjectPayment): Promise<ProjectPaymentRecord> {
  const amount = amountOf(input.amount)
  if (amount <= 0) throw new Error(PAYMENT_AMOUNT_NOT_POSITIVE)
  const id = newLocalId()
  const { type, prefix } = PROJECT_REGISTER_COUNTERS.payment
  const reference = await nextProjectDocumentNumber(type, prefix)
  const now = nowIso()
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO project_payments (id, project_id, customer_id, certificate_id, sale_id,
       reference_number, amount, payment_method, payment_date, notes, created_by, created_at,
       updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [id, input.project_id, idOrNull(input.customer_id), trimOrNull(input.certificate_id),
      trimOrNull(input.sale_id), reference, amount, trimOrNull(input.payment_method),
      trimmedOr(input.payment_date, todayUtc()), trimOrNull(input.notes),
      idOrNull(input.created_by), now, now],
  )
  const rows = await db.select<PaymentRow>(`${PAYMENT_SELECT} WHERE pp.id = ?`, [id])
  if (rows.length === 0) throw new Error(PAYMENT_NOT_CREATED)
  return paymentFromRow(rows[0])
}

/** Deletes a payment; nothing refers to one. */
export async function deleteProjectPayment(paymentId: string): Promise<void> {
  const db = await getDatabase()
  await db.execute('DELETE FROM project_payments WHERE id = ?', [paymentId])
}
