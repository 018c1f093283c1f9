// The arithmetic of a project sale line, shared by the service that stores the sale and the
// dialog that shows it, so the total on screen is exactly what the sale records (1 × 9.99 at
// 15 % is 11.49 on both, and can be paid in full). Prices are tax-exclusive.
import { roundMoney } from '../data/values'
import { atLeastZero } from './readers'

export interface SaleLineFigures {
  /** Quantity × unit price − discount, never below 0; not rounded. */
  net: number
  /** VAT of the net value, rounded to 2 decimals. */
  tax: number
  /** Net plus the unrounded VAT, rounded to 2 decimals: what the line adds to the total. */
  total: number
}

export interface SaleLineValues {
  quantity?: unknown
  unit_price?: unknown
  discount?: unknown
  tax_rate?: unknown
}

export function saleLineFigures(line: SaleLineValues): SaleLineFigures {
  const net = Math.max(0, atLeastZero(line.quantity) * atLeastZero(line.unit_price) - atLeastZero(line.discount))
  const tax = (net * atLeastZero(line.tax_rate)) / 100
  return { net, tax: roundMoney(tax), total: roundMoney(net + tax) }
}

export interface SaleTotals {
  beforeTax: number
  tax: number
  /** The sum of the rounded line totals, itself rounded: the sale's grand total. */
  grandTotal: number
}

export function saleTotals(lines: SaleLineValues[]): SaleTotals {
  const figures = lines.map(saleLineFigures)
  const sum = (pick: (f: SaleLineFigures) => number) => figures.reduce((a, f) => a + pick(f), 0)
  return {
    beforeTax: sum((f) => f.net),
    tax: roundMoney(sum((f) => f.tax)),
    grandTotal: roundMoney(sum((f) => f.total)),
  }
}
