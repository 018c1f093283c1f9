// The sale record the sale screen hands to createLocalSale: the cart's lines as parallel arrays,
// priced by the one money module, and the sale's own keys.
import { finiteOr, isMissing, trimOrNull } from '../data/values'
import { saleMoney, type SaleDiscountEntry, type SaleMoney, type VatRule } from './saleMoney'
import type { CartLine, OrderType, SalePayload } from './saleTypes'

export type PaymentMode = 'Cash' | 'Credit Card'

/** Everything on the screen that makes the sale. */
export interface SaleDraft {
  lines: readonly CartLine[]
  discount: SaleDiscountEntry
  vat: VatRule
  warehouseId: number | null
  customerId: number | null
  orderType: OrderType
  tableName: string
  guests: unknown
  paidAmount: unknown
  paymentMode: PaymentMode
  paymentNote: string
}

/** 4 when paid in full, 2 when partly paid, else 1. */
export function paymentStatusOf(paid: number, grandTotal: number): number {
  if (paid >= grandTotal) return 4
  return paid > 0 ? 2 : 1
}

/** The guests of a dine-in order: the whole part of the count, at least 1. */
export function guestCountOf(value: unknown): number {
  return Math.max(1, Math.trunc(finiteOr(value, 1)))
}

const textOr = (value: unknown, fallback: string) => (isMissing(value) ? fallback : String(value))

/** The money of the draft, as the screen shows it and the sale stores it. */
export function draftMoney(draft: Pick<SaleDraft, 'lines' | 'discount' | 'vat'>): SaleMoney {
  return saleMoney(draft.lines, draft.discount, draft.vat)
}

/** The sale record of the draft, without its order number (the caller draws it just before storing). */
export function buildSalePayload(draft: SaleDraft): SalePayload {
  const money = draftMoney(draft)
  const lines = draft.lines
  const dineIn = draft.orderType === 'dine_in'
  const paid = finiteOr(draft.paidAmount, 0)
  return {
    product_id: lines.map((l) => Number(l.id)),
    qty: money.lines.map((m) => m.qty),
    net_unit_price: money.lines.map((m) => m.netUnitPrice),
    discount: money.lines.map((m) => m.discount),
    tax_rate: money.lines.map((m) => m.taxRate),
    tax: money.lines.map((m) => m.tax),
    subtotal: money.lines.map((m) => m.subtotal),
    sale_unit: lines.map((l) => textOr(l.sale_unit, 'n/a')),
    product_code: lines.map((l) => textOr(l.code, '')),
    product_batch_id: lines.map((l) => (isMissing(l.product_batch_id) ? null : Number(l.product_batch_id))),
    imei_number: lines.map((l) => textOr(l.imei_number, '')),
    item_notes: lines.map((l) => trimOrNull(l.kitchen_note)),
    warehouse_id: draft.warehouseId,
    customer_id: draft.customerId,
    order_type: draft.orderType,
    table_name: dineIn ? trimOrNull(draft.tableName) : null,
    guest_count: dineIn ? guestCountOf(draft.guests) : null,
    total_qty: money.itemsCount,
    total_discount: money.discount,
    sale_discount_type: draft.discount.type,
    sale_discount_value: finiteOr(draft.discount.value, 0),
    total_price: money.totalPrice,
    grand_total: money.total,
    paid_amount: paid,
    sale_status: 1,
    payment_status: paymentStatusOf(paid, money.total),
    payment_mode: draft.paymentMode,
    payment_note: draft.paymentNote,
    gift_card_id: null,
    gift_card_code: null,
  }
}
