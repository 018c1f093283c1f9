// What the debit-note dialog works out from a stored sale: its lines with their VAT rates, the
// lines that count, and the totals.
import { expect, test } from 'vitest'
import { countedLines, debitLineInputs, debitTotals, loadDebitStep, nonNegative } from '../../src/documents/debitNoteDialog'
import { sell, useDocumentsDatabase } from './documentsFixture'

useDocumentsDatabase()

test('a line counts with a quantity and an increase; 2 × 5.00 at 15 % is 10.00 + 1.50 = 11.50', async () => {
  const step = await loadDebitStep(await sell([{ product: 1, qty: 2 }, { product: 2, qty: 2 }]))
  expect(step.lines.map((l) => [l.name, l.sold, l.unit_price, l.tax_rate])).toEqual([['قهوة', 2, 10, 15], ['كعك', 2, 10, 15]])
  const entries = new Map([
    [step.lines[0].id, { quantity: 2, increase: 5 }],
    [step.lines[1].id, { quantity: 2, increase: 0 }],
  ])
  expect(countedLines(step, entries).map((c) => c.line.id)).toEqual([step.lines[0].id])
  const totals = debitTotals(step, entries)
  expect([totals.increase, totals.tax, totals.total]).toEqual([10, 1.5, 11.5])
  expect(debitLineInputs(step, entries)).toEqual([{ sale_item_id: step.lines[0].id, quantity: 2, unit_price: 5 }])
  await expect(loadDebitStep('gone')).rejects.toThrow('الفاتورة الأصلية غير موجودة')
})

test.each([
  [-3, 0],
  ['abc', 0],
  [12, 12],
  ['0.25', 0.25],
])('a typed %s is taken as %s', (typed, kept) => {
  expect(nonNegative(typed)).toBe(kept)
})
