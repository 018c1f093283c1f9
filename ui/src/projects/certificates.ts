// Progress certificates: the contractor's periodic claims to the customer, with retention,
// discount and VAT. The only writer of project_certificates; writes no audit rows.
import { getDatabase } from '../data/database'
import { idOrNull, newLocalId, nowIso, trimOrNull } from '../data/values'
import { nextProjectDocumentNumber, PROJECT_REGISTER_COUNTERS } from './projectNumbers'
import { amountOf, atLeastZero, numberOrNull, percentOf, textOf, todayUtc, trimmedOr } from './readers'
import type { NewProjectCertificate, ProjectCertificateRecord } from './types'

export const CERTIFICATE_NOT_CREATED = 'تعذر إنشاء المستخلص'
export const CERTIFICATE_HAS_PAYMENTS = 'لا يمكن حذف مستخلص مرتبط بدفعات'

export type CertificateAmounts = Pick<
  ProjectCertificateRecord,
  'gross_amount' | 'retention_percentage' | 'retention_amount' | 'discount_amount' | 'vat_amount' | 'net_amount'
>

/**
 * A certificate's figures: retention = gross × percentage ÷ 100, net = gross − retention −
 * discount + VAT. Negative amounts count as 0, the percentage is clamped to 0..100 and the net
 * never goes below 0. Nothing is rounded. The dialog shows the same figures it will store.
 */
export function certificateAmounts(input: {
  gross_amount?: unknown
  retention_percentage?: unknown
  discount_amount?: unknown
  vat_amount?: unknown
}): CertificateAmounts {
  const gross = atLeastZero(input.gross_amount)
  const percentage = percentOf(input.retention_percentage)
  const retention = (gross * percentage) / 100
  const discount = atLeastZero(input.discount_amount)
  const vat = atLeastZero(input.vat_amount)
  return {
    gross_amount: gross,
    retention_percentage: percentage,
    retention_amount: retention,
    discount_amount: discount,
    vat_amount: vat,
    net_amount: Math.max(0, gross - retention - discount + vat),
  }
}

type CertificateRow = Record<string, unknown>

function certificateFromRow(row: CertificateRow): ProjectCertificateRecord {
  return {
    id: textOf(row.id),
    project_id: textOf(row.project_id),
    certificate_number: textOf(row.certificate_number),
    period_from: trimOrNull(row.period_from),
    period_to: trimOrNull(row.period_to),
    gross_amount: amountOf(row.gross_amount),
    retention_percentage: amountOf(row.retention_percentage),
    retention_amount: amountOf(row.retention_amount),
    discount_amount: amountOf(row.discount_amount),
    vat_amount: amountOf(row.vat_amount),
    net_amount: amountOf(row.net_amount),
    status: trimmedOr(row.status, 'draft'),
    issue_date: trimOrNull(row.issue_date),
    due_date: trimOrNull(row.due_date),
    notes: trimOrNull(row.notes),
    created_by: numberOrNull(row.created_by),
    created_at: textOf(row.created_at),
    updated_at: textOf(row.updated_at),
  }
}

/** The project's certificates, latest issue date first, then latest created. */
export async function listProjectCertificates(projectId: string): Promise<ProjectCertificateRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<CertificateRow>(
    `SELECT * FROM project_certificates WHERE project_id = ?
     ORDER BY issue_date DESC, created_at DESC`,
    [projectId],
  )
  return rows.map(certificateFromRow)
}

/**
 * Numbers (CERT) and stores a certificate with the figures of certificateAmounts. An unknown
 * project or a status outside the certificate states fails with the SQL error; the drawn number
 * is then spent.
 */
export async function createProjectCertificate(input: NewProjectCertificate): Promise<ProjectCertificateRecord> {
  const amounts = certificateAmounts(input)
  const { type, prefix } = PROJECT_REGISTER_COUNTERS.certificate
  const number = await nextProjectDocumentNumber(type, prefix)
  const id = newLocalId()
  const now = nowIso()
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO project_certificates (id, project_id, certificate_number, period_from, period_to,
       gross_amount, retention_percentage, retention_amount, discount_amount, vat_amount,
       net_amount, status, issue_date, due_date, notes, created_by, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [id, input.project_id, number, trimOrNull(input.period_from), trimOrNull(input.period_to),
      amounts.gross_amount, amounts.retention_percentage, amounts.retention_amount,
      amounts.discount_amount, amounts.vat_amount, amounts.net_amount,
      trimmedOr(input.status, 'draft'), trimmedOr(input.issue_date, todayUtc()),
      trimOrNull(input.due_date), trimOrNull(input.notes), idOrNull(input.created_by), now, now],
  )
  const rows = await db.select<CertificateRow>('SELECT * FROM project_certificates WHERE id = ?', [id])
  if (rows.length === 0) throw new Error(CERTIFICATE_NOT_CREATED)
  return certificateFromRow(rows[0])
}

/** Deletes a certificate; fails with CERTIFICATE_HAS_PAYMENTS while a payment names it. */
export async function deleteProjectCertificate(certificateId: string): Promise<void> {
  const db = await getDatabase()
  const rows = await db.select<{ n: number }>(
    'SELECT COUNT(*) AS n FROM project_payments WHERE certificate_id = ?',
    [certificateId],
  )
  if (Number(rows[0]?.n ?? 0) > 0) throw new Error(CERTIFICATE_HAS_PAYMENTS)
  await db.execute('DELETE FROM project_certificates WHERE id = ?', [certificateId])
}
