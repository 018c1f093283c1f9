// The reading that credit notes and debit notes share: their amounts as numbers (0 when empty)
// and the acting user as a number or null.
import { finiteOr, finiteOrNull } from '../data/values'

interface NoteAmounts {
  subtotal: unknown
  tax_total: unknown
  grand_total: unknown
  created_by: unknown
}

export type NormalizedNote<T extends NoteAmounts> = Omit<T, keyof NoteAmounts> & {
  subtotal: number
  tax_total: number
  grand_total: number
  created_by: number | null
}

export function normalizeNote<T extends NoteAmounts>(row: T): NormalizedNote<T> {
  return {
    ...row,
    subtotal: finiteOr(row.subtotal, 0),
    tax_total: finiteOr(row.tax_total, 0),
    grand_total: finiteOr(row.grand_total, 0),
    created_by: finiteOrNull(row.created_by),
  }
}
