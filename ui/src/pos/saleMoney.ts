// The money of a cart, worked out once: the sale discount, each line's share of it, each line's
// VAT, net price and total, and the sale's totals. The screen shows these figures, the payment
// dialog checks and presets against them, the receipt prints them and the sale stores them, so
// what the cashier reads is what the customer pays and what the books keep. Every money value of
// a line is rounded to 2 decimals on its own and the sale's totals add up the rounded values.
import { finiteOr, isMissing, roundMoney, roundTo } from '../data/values'

export type DiscountType = 'fixed' | 'percentage'

export interface SaleDiscountEntry {
  type: DiscountType
  /** As entered: an amount for fixed, a percentage for percentage. */
  value: unknown
}

/** What the money needs of the VAT settings. */
export interface VatRule {
  enabled: boolean
  rate: number
  prices_include_tax: boolean
}

/** What the money needs of a cart line. */
export interface PricedLine {
  price: unknown
  quantity: unknown
  /** The product's own rate, when it carries one. */
  tax_rate?: unknown
}

export interface LineMoney {
  /** Quantity sold: 1 when 0 or missing. */
  qty: number
  /** Unit price without VAT as stored: 6 decimals when derived from an inclusive price. */
  netUnitPrice: number
  /** The line's share of the sale discount. */
  discount: number
  taxRate: number
  tax: number
  /** Value without VAT after the discount. */
  subtotal: number
  /** What the line adds to the amount due. */
  total: number
}

export interface SaleMoney {
  itemsCount: number
  /** Sum of price × quantity, not rounded. */
  subtotal: number
  discount: number
  afterDiscount: number
  /** Sum of the lines' rounded VAT. */
  tax: number
  /** Sum of the lines' rounded subtotals. */
  totalPrice: number
  /** The amount due: sum of the lines' rounded totals. */
  total: number
  lines: LineMoney[]
}

const NO_VAT: VatRule = { enabled: false, rate: 0, prices_include_tax: true }

function lineQuantity(line: PricedLine): number {
  const q = finiteOr(line.quantity, 0)
  return q === 0 ? 1 : q
}

const lineValue = (line: PricedLine) => Math.max(0, finiteOr(line.price, 0) * lineQuantity(line))

/** Sum of price × quantity over the lines (a missing quantity counts as 1), not rounded. */
export function cartSubtotal(lines: readonly PricedLine[]): number {
  return lines.reduce((sum, line) => sum + lineValue(line), 0)
}

/**
 * The discount amount, 2 decimals: 0 when the subtotal or the value is 0 or less; fixed: at most
 * the subtotal; percentage: at most 100 % of it.
 */
export function saleDiscountAmount(subtotal: number, entry: SaleDiscountEntry): number {
  const value = Math.max(0, finiteOr(entry.value, 0))
  if (subtotal <= 0 || value <= 0) return 0
  const amount = entry.type === 'percentage' ? (subtotal * Math.min(100, value)) / 100 : Math.min(subtotal, value)
  return roundMoney(amount)
}

/** The entered value once the field is left: 0 when not a number or negative, within its bound, 2 decimals. */
export function clampDiscountValue(type: DiscountType, value: unknown, subtotal: number): number {
  const n = Math.max(0, finiteOr(value, 0))
  const bound = type === 'percentage' ? 100 : Math.max(0, subtotal)
  return roundMoney(Math.min(n, bound))
}

/** The line's VAT rate: its own when it carries one, else the settings'; 0 with VAT off or no number. */
export function lineTaxRate(line: PricedLine, vat: VatRule): number {
  if (!vat.enabled) return 0
  const own = line.tax_rate
  const given = isMissing(own) || own === '' ? vat.rate : own
  return finiteOr(given, 0)
}

// Each line's share of the discount: in proportion to its value, the last line taking what the
// rounded shares before it leave, never more than the line's own value.
function discountShares(values: number[], discount: number, subtotal: number): number[] {
  if (discount <= 0 || subtotal <= 0) return values.map(() => 0)
  let given = 0
  return values.map((value, i) => {
    const share = i === values.length - 1 ? Math.max(0, discount - given) : roundMoney((discount * value) / subtotal)
    given += share
    return Math.min(value, share)
  })
}

function lineMoney(line: PricedLine, share: number, vat: VatRule): LineMoney {
  const qty = lineQuantity(line)
  const price = finiteOr(line.price, 0)
  const net = Math.max(0, lineValue(line) - share)
  const rate = lineTaxRate(line, vat)
  const discount = roundMoney(share)
  if (rate <= 0) {
    return { qty, netUnitPrice: price, discount, taxRate: 0, tax: 0, subtotal: roundMoney(net), total: roundMoney(net) }
  }
  if (vat.prices_include_tax) {
    const tax = (net * rate) / (100 + rate)
    return {
      qty,
      netUnitPrice: roundTo((net - tax) / qty, 6),
      discount,
      taxRate: rate,
      tax: roundMoney(tax),
      subtotal: roundMoney(net - tax),
      total: roundMoney(net),
    }
  }
  const tax = (net * rate) / 100
  return { qty, netUnitPrice: price, discount, taxRate: rate, tax: roundMoney(tax), subtotal: roundMoney(net), total: roundMoney(net + tax) }
}

/** The money of a cart in cart order, with the sale discount and the VAT settings. */
export function saleMoney(lines: readonly PricedLine[], entry: SaleDiscountEntry, vat: VatRule = NO_VAT): SaleMoney {
  const subtotal = cartSubtotal(lines)
  const discount = saleDiscountAmount(subtotal, entry)
  const shares = discountShares(lines.map(lineValue), discount, subtotal)
  const priced = lines.map((line, i) => lineMoney(line, shares[i], vat))
  const sum = (pick: (l: LineMoney) => number) => priced.reduce((a, l) => a + pick(l), 0)
  return {
    itemsCount: lines.reduce((a, line) => a + finiteOr(line.quantity, 0), 0),
    subtotal,
    discount,
    afterDiscount: roundMoney(Math.max(0, subtotal - discount)),
    tax: roundMoney(sum((l) => l.tax)),
    totalPrice: roundMoney(sum((l) => l.subtotal)),
    total: roundMoney(sum((l) => l.total)),
    lines: priced,
  }
}
