// What the return and debit-note dialogs hand to the screen that opened them once a document is
// stored. A printing failure travels with it as a warning: the document is stored either way.
import type { JsonRecord } from '../data/values'
import type { ReturnReceipt } from '../printing'
import type { DebitNoteRecord } from './debitNotes'
import type { SaleReturnWithCreditNote } from './returnTypes'

export interface CommittedReturn {
  /** The stored return with its credit note's state. */
  return: SaleReturnWithCreditNote
  /** The receipt handed to printing; null when it could not be built. */
  receipt: ReturnReceipt | null
  /** The card refund's result, null without one. */
  nearpay: JsonRecord | null
  /** Why the receipt did not print; null when it printed or automatic printing is off. */
  print_error: string | null
}

export interface CommittedDebitNote {
  debit_note: DebitNoteRecord
  /** Why the receipt did not print; null when it printed or automatic printing is off. */
  print_error: string | null
}
