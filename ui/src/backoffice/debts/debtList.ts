// The debts page's figures and filters, over the loaded debts.
import { matchesTerm } from '../search'
import type { DebtRecord } from './debts'

export interface DebtCards {
  totalPayable: number
  totalReceivable: number
  openDebts: number
  totalRecords: number
}

/** The cards above the list, over every loaded debt whatever the filters; cancelled debts owe nothing. */
export function debtCards(debts: DebtRecord[]): DebtCards {
  const remainingOf = (direction: string) =>
    debts
      .filter((d) => d.direction === direction && d.status !== 'cancelled')
      .reduce((sum, d) => sum + d.remaining_amount, 0)
  return {
    totalPayable: remainingOf('payable'),
    totalReceivable: remainingOf('receivable'),
    openDebts: debts.filter((d) => d.status === 'open' || d.status === 'partial').length,
    totalRecords: debts.length,
  }
}

export interface DebtFilters {
  /** "all", "payable" or "receivable". */
  type: string
  /** "all" or a status. */
  status: string
  /** From searchTerm. */
  term: string
}

export function debtMatches(debt: DebtRecord, filters: DebtFilters): boolean {
  return (
    (filters.type === 'all' || debt.direction === filters.type) &&
    (filters.status === 'all' || debt.status === filters.status) &&
    matchesTerm(filters.term, debt.reference_no, debt.party_name, debt.party_phone, debt.reason, debt.notes)
  )
}

/** A debt still takes payments and may be cancelled while it is neither paid nor cancelled. */
export function isDebtActive(debt: DebtRecord): boolean {
  return debt.status !== 'paid' && debt.status !== 'cancelled'
}
