// What the debit-note dialog reads and works out: the sale's lines with their VAT rates, the
// typed quantities and increases, and the totals over the lines that count.
import { parseJsonRecord, type JsonRecord } from '../data/values'
import { getSaleForDebitNote, type DebitNoteLineInput } from './debitNotes'
import { saleReferenceOf } from './dialogSales'
import { dialogSaleLine, type DialogSaleLine } from './saleItems'

/** A line of the note step. */
export type DebitStepLine = DialogSaleLine

export interface DebitStep {
  sale_id: string
  reference_no: string
  payload: JsonRecord
  lines: DebitStepLine[]
}

/** The sale and its lines. Fails like getSaleForDebitNote. */
export async function loadDebitStep(saleId: string): Promise<DebitStep> {
  const { sale, items } = await getSaleForDebitNote(saleId)
  const payload = parseJsonRecord(sale.payload)
  return {
    sale_id: sale.id,
    reference_no: saleReferenceOf(sale.id, payload),
    payload,
    lines: items.map((item) => dialogSaleLine(item)),
  }
}

/** A typed quantity or increase as a number: 0 when it is none or below 0; no upper bound. */
export function nonNegative(value: unknown): number {
  const n = Number(value)
  return Number.isFinite(n) && n > 0 ? n : 0
}

/** What the cashier entered for one line. */
export interface DebitEntry {
  quantity: number
  increase: number
}

type Entries = ReadonlyMap<number, DebitEntry>

/** The lines whose quantity and increase are both above 0, in sale order. */
export function countedLines(step: DebitStep, entries: Entries): Array<{ line: DebitStepLine } & DebitEntry> {
  return step.lines
    .map((line) => ({ line, quantity: entries.get(line.id)?.quantity ?? 0, increase: entries.get(line.id)?.increase ?? 0 }))
    .filter((entry) => entry.quantity > 0 && entry.increase > 0)
}

export interface DebitTotals {
  increase: number
  tax: number
  total: number
}

export function debitTotals(step: DebitStep, entries: Entries): DebitTotals {
  let increase = 0
  let tax = 0
  for (const { line, quantity, increase: perUnit } of countedLines(step, entries)) {
    increase += quantity * perUnit
    tax += (line.tax_rate / 100) * quantity * perUnit
  }
  return { increase, tax, total: increase + tax }
}

/** The lines for createDebitNote. */
export function debitLineInputs(step: DebitStep, entries: Entries): DebitNoteLineInput[] {
  return countedLines(step, entries).map(({ line, quantity, increase }) => ({
    sale_item_id: line.id,
    quantity,
    unit_price: increase,
  }))
}
