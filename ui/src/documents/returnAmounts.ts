// What a returned quantity is worth: the share of what the customer paid for the sale line, and
// the quantity arithmetic of returns, which compares at 6 decimals so that 0.3 − 0.1 leaves 0.2.
import { finiteOr, parseJsonRecord, roundTo } from '../data/values'

const QUANTITY_DECIMALS = 6

/** A quantity at the precision returns compare at. */
export function roundQuantity(quantity: number): number {
  return roundTo(quantity, QUANTITY_DECIMALS)
}

/** max(0, sold − returned) at 6 decimals. */
export function remainingQuantity(sold: number, returned: number): number {
  return Math.max(0, roundQuantity(sold - returned))
}

/** True when `quantity` is above `available` once both are taken to 6 decimals. */
export function exceedsQuantity(quantity: number, available: number): boolean {
  return roundQuantity(quantity) > roundQuantity(available)
}

/** The sale line fields the share is worked out from. */
export interface PaidLine {
  quantity: number
  subtotal: number
  payload: string | null
}

export interface ReturnLineAmounts {
  /** What one unit cost before VAT, after its share of the sale discount. */
  unit_price: number
  tax_amount: number
  /** The refund of the quantity: its VAT included. */
  subtotal: number
}

/**
 * The amounts of returning `quantity` of a sale line: quantity / sold of what was paid for it, the
 * line's stored subtotal plus its VAT (a project sale stores the line total with VAT as subtotal).
 * The same whether prices exclude VAT, include it or VAT is off. Amounts are not rounded.
 */
export function returnLineAmounts(line: PaidLine, quantity: number, projectSale: boolean): ReturnLineAmounts {
  const sold = finiteOr(line.quantity, 0)
  if (sold <= 0) return { unit_price: 0, tax_amount: 0, subtotal: 0 }
  const tax = finiteOr(parseJsonRecord(line.payload).tax, 0)
  const subtotal = finiteOr(line.subtotal, 0)
  const net = projectSale ? subtotal - tax : subtotal
  const unitPrice = net / sold
  const taxAmount = (quantity / sold) * tax
  // The return line's own formula (quantity × unit price + VAT), so a caller that leaves the
  // subtotal out gets the same amount.
  return { unit_price: unitPrice, tax_amount: taxAmount, subtotal: quantity * unitPrice + taxAmount }
}
