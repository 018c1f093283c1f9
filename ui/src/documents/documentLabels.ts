// How the sales, returns and debit-note pages name things: a sale's reference, the label of a
// payment method, and the payment state of a sale.
import { trimOrNull } from '../data/values'
import type { ShownMessage } from '../frame/messages'

/** A sale's reference: its payload's reference_no, else sale_reference_no, else "#" + its server id, else its id. */
export function saleReference(
  saleId: string,
  referenceNo: unknown,
  saleReferenceNo: unknown,
  serverId: unknown,
): string {
  const server = trimOrNull(serverId)
  return trimOrNull(referenceNo) ?? trimOrNull(saleReferenceNo) ?? (server !== null ? `#${server}` : saleId)
}

/** The values of a multi-path json_extract (a JSON array text); none for null or no array. */
export function pickedFields(text: string | null): unknown[] {
  if (!text) return []
  try {
    const value = JSON.parse(text)
    return Array.isArray(value) ? value : []
  } catch {
    return []
  }
}

type LabelTable = Record<string, ShownMessage>

const BRANDS: LabelTable = {
  visa: { text: 'Visa' },
  mastercard: { text: 'Mastercard' },
  apple_pay: { text: 'Apple Pay' },
}

const SALES_LABELS: LabelTable = {
  cash: { key: 'sales.cash' },
  card: { key: 'sales.card' },
  mada: { key: 'sales.mada' },
  ...BRANDS,
  bank_transfer: { key: 'sales.bankTransfer' },
  bank: { key: 'sales.bankTransfer' },
}

// The debit-notes page has its own keys and no "bank" entry.
const DEBIT_NOTE_LABELS: LabelTable = {
  cash: { key: 'debitNotes.cash' },
  card: { key: 'debitNotes.card' },
  mada: { key: 'debitNotes.mada' },
  ...BRANDS,
  bank_transfer: { key: 'debitNotes.bankTransfer' },
}

function paymentLabel(table: LabelTable, value: unknown): ShownMessage {
  const text = value === null || value === undefined ? '' : String(value)
  const found = Object.prototype.hasOwnProperty.call(table, text.trim().toLowerCase())
    ? table[text.trim().toLowerCase()]
    : undefined
  return found ?? { text: text === '' ? '—' : text }
}

/** The label of a sale's payment mode; an unknown value is shown as it is, "—" when empty. */
export const salePaymentLabel = (value: unknown) => paymentLabel(SALES_LABELS, value)

/** The label of a debit note's payment method. */
export const debitNotePaymentLabel = (value: unknown) => paymentLabel(DEBIT_NOTE_LABELS, value)

export type PaymentTone = 'paid' | 'partial' | 'unpaid'

export interface PaymentState {
  label: ShownMessage
  tone: PaymentTone
}

/** Paid when the paid amount covers a total above 0; partly paid when something was paid. */
export function paymentState(grandTotal: number, paidAmount: number): PaymentState {
  const remaining = Math.max(0, grandTotal - paidAmount)
  const label: ShownMessage =
    paidAmount >= grandTotal && grandTotal > 0
      ? { key: 'sales.paid' }
      : paidAmount > 0
        ? { key: 'sales.partiallyPaid' }
        : { key: 'sales.unpaid' }
  const tone: PaymentTone = remaining <= 0 ? 'paid' : paidAmount > 0 ? 'partial' : 'unpaid'
  return { label, tone }
}

/** The rows whose texts contain the search text, trimmed and in any letter case; all for none. */
export function filterByText<T>(rows: readonly T[], search: string, texts: (row: T) => ReadonlyArray<string | null>): T[] {
  const needle = search.trim().toLowerCase()
  if (needle === '') return [...rows]
  return rows.filter((row) => texts(row).some((text) => (text ?? '').toLowerCase().includes(needle)))
}
