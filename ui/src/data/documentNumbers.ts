// Human-readable document references (INV-000042) from one counter row per document type. The
// read and the increment are one UPDATE … RETURNING, so concurrent callers never share a number.
import { getDatabase } from './database'
import type { BatchStatement } from './sqlTypes'
import { nowIso } from './values'

export interface DocumentSequenceDefault {
  prefix: string
  padding: number
}

/** The types nextDocumentNumber serves, with the prefix and padding used when their row is missing. */
export const documentSequenceDefaults = {
  sale: { prefix: 'INV', padding: 6 },
  purchase: { prefix: 'PUR', padding: 6 },
  return: { prefix: 'RET', padding: 6 },
  expense: { prefix: 'EXP', padding: 6 },
  credit_note: { prefix: 'CRN', padding: 6 },
  debit_note: { prefix: 'DBN', padding: 6 },
  // The start-up seed writes "DBT"; this one applies only to a row recreated after a deletion.
  debt: { prefix: 'DEBT', padding: 6 },
} as const satisfies Record<string, DocumentSequenceDefault>

export type DocumentType = keyof typeof documentSequenceDefaults

export interface DocumentSequenceRow {
  document_type: string
  prefix: string
  next_number: number
  padding: number
  updated_at: string
}

const DEFAULT_PADDING = 6

function isDocumentType(value: string): value is DocumentType {
  return Object.prototype.hasOwnProperty.call(documentSequenceDefaults, value)
}

function defaultsOf(documentType: string): DocumentSequenceDefault {
  if (!isDocumentType(documentType)) throw new Error('نوع المستند غير مدعوم: ' + documentType)
  return documentSequenceDefaults[documentType]
}

/** An integer at least 1 from `value`; `fallback` when it is 0, missing or not a number. */
function positiveInteger(value: unknown, fallback: number): number {
  const n = Math.trunc(Number(value ?? 0))
  if (!Number.isFinite(n) || n === 0) return fallback
  return Math.max(1, n)
}

/** prefix + "-" + number zero-filled to `padding` digits; a longer number is written in full. */
export function formatDocumentNumber(prefix: unknown, number: unknown, padding: unknown = DEFAULT_PADDING): string {
  const text = prefix === null || prefix === undefined ? '' : String(prefix).trim()
  const value = positiveInteger(number, 1)
  const width = positiveInteger(padding, DEFAULT_PADDING)
  return `${text}-${String(value).padStart(width, '0')}`
}

/**
 * Makes sure the type's counter row exists (an existing row is left as it is) and answers the
 * default row it would insert. Fails with "نوع المستند غير مدعوم: <type>" for an unknown type,
 * before any statement runs.
 */
export async function ensureDocumentSequence(documentType: string): Promise<DocumentSequenceRow> {
  const { prefix, padding } = defaultsOf(documentType)
  const row: DocumentSequenceRow = {
    document_type: documentType,
    prefix,
    next_number: 1,
    padding,
    updated_at: nowIso(),
  }
  const db = await getDatabase()
  await db.execute(
    `INSERT OR IGNORE INTO document_sequences (document_type, prefix, next_number, padding, updated_at)
     VALUES (?, ?, ?, ?, ?)`,
    [row.document_type, row.prefix, row.next_number, row.padding, row.updated_at],
  )
  return row
}

export interface AllocatedNumber {
  prefix: string | null
  current_number: number | null
  padding: number | null
}

/** The read of the type's counter, for a batch: one AllocatedNumber with the number it gives next. */
export function documentCounterStatement(documentType: string): BatchStatement {
  defaultsOf(documentType)
  return {
    query: `SELECT prefix, next_number AS current_number, padding FROM document_sequences
     WHERE document_type = ?`,
    values: [documentType],
    rows: true,
  }
}

/**
 * Spends the number a counter read gave, for the document's own batch: the batch fails with
 * GUARD_CHANGED_NOTHING when another document took that number first.
 */
export function takeDocumentNumberStatement(documentType: string, counter: AllocatedNumber): BatchStatement {
  return {
    query: `UPDATE document_sequences SET next_number = next_number + 1, updated_at = ?
     WHERE document_type = ? AND next_number IS ?`,
    values: [nowIso(), documentType, counter.current_number],
    mustChange: true,
  }
}

// Takes the type's current number and moves the counter on; undefined when its row is missing.
async function allocateNumber(documentType: string): Promise<AllocatedNumber | undefined> {
  const db = await getDatabase()
  const rows = await db.select<AllocatedNumber>(
    `UPDATE document_sequences SET next_number = next_number + 1, updated_at = ?
     WHERE document_type = ?
     RETURNING prefix, next_number - 1 AS current_number, padding`,
    [nowIso(), documentType],
  )
  return rows[0]
}

/** The reference of an allocated number, with the type's defaults where the row lacks them. */
export function referenceOf(documentType: string, allocated: AllocatedNumber): string {
  const reference = referenceText(documentType, allocated)
  logReferenceGenerated(documentType, allocated, reference)
  return reference
}

/** referenceOf without its log line, for a number that is only spent if its batch holds. */
export function referenceText(documentType: string, allocated: AllocatedNumber): string {
  const defaults = defaultsOf(documentType)
  const number = positiveInteger(allocated.current_number, 1)
  const padding = positiveInteger(allocated.padding, DEFAULT_PADDING)
  const stored = allocated.prefix === null ? '' : String(allocated.prefix).trim()
  return formatDocumentNumber(stored === '' ? defaults.prefix : stored, number, padding)
}

export function logReferenceGenerated(documentType: string, allocated: AllocatedNumber, reference: string): void {
  console.log('Document reference generated:', {
    document_type: documentType,
    reference,
    next_number: positiveInteger(allocated.current_number, 1) + 1,
  })
}

/**
 * Allocates the type's next reference; the number is spent whatever happens to the document.
 * The counter row is recreated with the defaults only when it is missing: the usual call is one
 * statement.
 * Fails with "نوع المستند غير مدعوم: <type>" for an unknown type, with
 * "تعذر توليد رقم المستند <type>" when the counter row vanished, or with the SQL error.
 */
export async function nextDocumentNumber(documentType: string): Promise<string> {
  defaultsOf(documentType)
  let allocated = await allocateNumber(documentType)
  if (!allocated) {
    await ensureDocumentSequence(documentType)
    allocated = await allocateNumber(documentType)
  }
  if (!allocated) throw new Error('تعذر توليد رقم المستند ' + documentType)
  return referenceOf(documentType, allocated)
}
