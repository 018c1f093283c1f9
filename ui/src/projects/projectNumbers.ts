// Numbers of projects (PRJ-000001) and of their certificates, payments and subcontracts
// (CERT-0001, PPAY-0001, SUB-0001), each from its own counter row in document_sequences, shared
// by all projects. The read and the increment are one UPDATE … RETURNING, so two creations at the
// same moment never draw the same number; a stored counter of 0 counts as 1.
import { getDatabase } from '../data/database'
import { formatDocumentNumber } from '../data/documentNumbers'
import { finiteOr, nowIso } from '../data/values'

export const PROJECT_NUMBER_FAILED = 'تعذر إنشاء رقم المشروع'
export const REFERENCE_NUMBER_FAILED = 'تعذر إنشاء الرقم المرجعي'

interface CounterDefaults {
  prefix: string
  padding: number
}

export const PROJECT_COUNTER = { type: 'project', prefix: 'PRJ', padding: 6 } as const
export const PROJECT_REGISTER_COUNTERS = {
  certificate: { type: 'project_certificate', prefix: 'CERT', padding: 4 },
  payment: { type: 'project_payment', prefix: 'PPAY', padding: 4 },
  subcontract: { type: 'project_subcontract', prefix: 'SUB', padding: 4 },
} as const

interface DrawnRow {
  prefix: string | null
  current_number: number | null
  padding: number | null
}

// The stored padding, or the type's own when it is 0 or empty; at least 1.
function widthOf(stored: unknown, fallback: number): number {
  const n = Math.trunc(finiteOr(stored, 0))
  return n === 0 ? fallback : Math.max(1, n)
}

async function drawNumber(documentType: string, defaults: CounterDefaults, failure: string): Promise<string> {
  const db = await getDatabase()
  const now = nowIso()
  await db.execute(
    `INSERT OR IGNORE INTO document_sequences (document_type, prefix, next_number, padding, updated_at)
     VALUES (?, ?, 1, ?, ?)`,
    [documentType, defaults.prefix, defaults.padding, now],
  )
  const rows = await db.select<DrawnRow>(
    `UPDATE document_sequences
        SET next_number = MAX(1, COALESCE(next_number, 1)) + 1, updated_at = ?
      WHERE document_type = ?
     RETURNING prefix, next_number - 1 AS current_number, padding`,
    [now, documentType],
  )
  const row = rows[0]
  if (!row) throw new Error(failure)
  const stored = row.prefix === null ? '' : String(row.prefix).trim()
  return formatDocumentNumber(
    stored === '' ? defaults.prefix : stored,
    row.current_number,
    widthOf(row.padding, defaults.padding),
  )
}

/** The next project number. Fails with PROJECT_NUMBER_FAILED when the counter row is missing. */
export function nextProjectNumber(): Promise<string> {
  return drawNumber(PROJECT_COUNTER.type, PROJECT_COUNTER, PROJECT_NUMBER_FAILED)
}

/**
 * The next reference of a project register (certificate, payment, subcontract); `prefix` stands
 * in when the stored one is empty. Fails with REFERENCE_NUMBER_FAILED when the row is missing.
 */
export function nextProjectDocumentNumber(documentType: string, prefix: string): Promise<string> {
  return drawNumber(documentType, { prefix, padding: 4 }, REFERENCE_NUMBER_FAILED)
}
