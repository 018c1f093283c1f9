// The debts page's cards and filters.
import { expect, test } from 'vitest'
import { debtCards, debtMatches } from '../../src/backoffice/debts/debtList'
import { searchTerm } from '../../src/backoffice/search'
import type { DebtRecord } from '../../src/backoffice'

const debt = (direction: string, status: string, remaining: number, extra: Partial<DebtRecord> = {}) =>
  ({ direction, status, remaining_amount: remaining, reference_no: 'DBT-1', party_name: 'Saleh', party_phone: null,
    reason: null, notes: null, ...extra }) as DebtRecord

test('cards count every loaded debt; cancelled ones owe nothing', () => {
  const debts = [
    debt('payable', 'open', 100), debt('payable', 'partial', 25.5), debt('payable', 'cancelled', 70),
    debt('receivable', 'paid', 0), debt('receivable', 'open', 10), debt('receivable', 'cancelled', 5),
  ]
  expect(debtCards(debts)).toEqual({ totalPayable: 125.5, totalReceivable: 10, openDebts: 3, totalRecords: 6 })
})

test.each([
  [{ type: 'all', status: 'all', term: '' }, true],
  [{ type: 'receivable', status: 'all', term: '' }, false],
  [{ type: 'payable', status: 'partial', term: '' }, false],
  [{ type: 'all', status: 'open', term: searchTerm('  0555 ') }, true],
  [{ type: 'all', status: 'all', term: searchTerm('LOAN') }, true],
  [{ type: 'all', status: 'all', term: 'nobody' }, false],
])('filters %j keep the debt: %s', (filters, kept) => {
  expect(debtMatches(debt('payable', 'open', 1, { party_phone: '0555', reason: 'Loan' }), filters)).toBe(kept)
})
