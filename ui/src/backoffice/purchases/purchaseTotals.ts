// The arithmetic of a purchase invoice, shared by the service and the page's live preview so the
// preview is what gets stored. Nothing is rounded here; the paid amount is compared with the
// total as it is shown (2 decimals), so a total shown as 11.49 is paid by 11.49.
import { coversShownTotal, exceedsShownTotal } from '../money'

export type PaymentStatus = 'paid' | 'partial' | 'unpaid'

export interface LineEntry {
  quantity: number
  unit_cost: number
  discount: number
  tax_rate: number
  /** Replaces the computed tax when given. */
  tax_amount?: number
  /** Replaces the computed after-tax value when given. */
  subtotal?: number
}

export interface LineValues {
  discount: number
  tax_rate: number
  tax_amount: number
  price_before_tax: number
  price_after_tax: number
  subtotal: number
}

export interface PurchaseTotals {
  subtotal: number
  discount: number
  tax_total: number
  grand_total: number
  paid_amount: number
  due_amount: number
  payment_status: PaymentStatus
  /** The paid amount is above the total as shown: such a purchase is refused. */
  paidAboveTotal: boolean
}

const atLeastZero = (value: number) => (Number.isFinite(value) ? Math.max(0, value) : 0)

/** One line: before tax = max(0, quantity × cost − discount); tax and after-tax from it. */
export function purchaseLineValues(entry: LineEntry): LineValues {
  const discount = atLeastZero(entry.discount)
  const taxRate = atLeastZero(entry.tax_rate)
  const beforeTax = Math.max(0, entry.quantity * entry.unit_cost - discount)
  const taxAmount = entry.tax_amount === undefined ? (beforeTax * taxRate) / 100 : atLeastZero(entry.tax_amount)
  const afterTax = entry.subtotal === undefined ? beforeTax + taxAmount : entry.subtotal
  return {
    discount,
    tax_rate: taxRate,
    tax_amount: taxAmount,
    price_before_tax: beforeTax,
    price_after_tax: afterTax,
    subtotal: afterTax,
  }
}

/** "paid" when a positive total is covered as shown, "partial" when something is paid, else "unpaid". */
export function paymentStatusOf(paid: number, total: number): PaymentStatus {
  if (total > 0 && coversShownTotal(paid, total)) return 'paid'
  return paid > 0 ? 'partial' : 'unpaid'
}

/**
 * The header: subtotal before line discounts, every discount, the tax of the discounted lines
 * (or `tax_total` when given), the grand total (never below 0), what is paid and still due.
 */
export function purchaseTotals(
  lines: Array<{ quantity: number; unit_cost: number; discount: number; tax_amount: number }>,
  header: { discount: number; tax_total?: number; paid_amount: number },
): PurchaseTotals {
  const subtotal = lines.reduce((sum, line) => sum + line.quantity * line.unit_cost, 0)
  const discount = lines.reduce((sum, line) => sum + line.discount, 0) + atLeastZero(header.discount)
  const taxTotal =
    header.tax_total === undefined
      ? lines.reduce((sum, line) => sum + line.tax_amount, 0)
      : atLeastZero(header.tax_total)
  const grandTotal = Math.max(0, subtotal - discount + taxTotal)
  const paid = atLeastZero(header.paid_amount)
  return {
    subtotal,
    discount,
    tax_total: taxTotal,
    grand_total: grandTotal,
    paid_amount: paid,
    due_amount: Math.max(0, grandTotal - paid),
    payment_status: paymentStatusOf(paid, grandTotal),
    paidAboveTotal: exceedsShownTotal(paid, grandTotal),
  }
}
