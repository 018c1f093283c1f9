// What a stored sale tells the kitchen. The kitchen reads the stored sale and its lines itself;
// this only fills the order's header.
import { trimOrNull, finiteOr, textOrNull, zeroPad } from '../data/values'
import { orderTypeOf, type KitchenOrderRequest } from '../kitchen'
import type { OrderType, SalePayload } from './saleTypes'

/** dine_in and delivery as given (trimmed, any case); anything else is takeaway. */
export function saleOrderType(value: unknown): OrderType {
  return orderTypeOf(String(value ?? 'takeaway').trim().toLowerCase())
}

/** "#" and the order number padded to 3 digits; the sale reference when there is no number. */
export function kitchenReference(orderNumber: number, saleReference: string): string {
  return orderNumber > 0 ? '#' + zeroPad(orderNumber, 3) : saleReference
}

/** The kitchen's note: "Guests: n" first for a dine-in order, then the sale's note. */
export function kitchenNotes(payload: SalePayload, orderType: OrderType): string | null {
  const note = trimOrNull(payload.sale_note) ?? trimOrNull(payload.notes) ?? ''
  if (orderType !== 'dine_in') return note === '' ? null : note
  const guests = Math.max(1, Math.trunc(finiteOr(payload.guest_count, 1)))
  return [`Guests: ${guests}`, ...(note === '' ? [] : [note])].join('\n')
}

export function kitchenOrderRequest(
  saleId: string,
  payload: SalePayload,
  orderNumber: number,
  saleReference: string,
): KitchenOrderRequest {
  const orderType = saleOrderType(payload.order_type)
  return {
    sale_id: saleId,
    reference_no: kitchenReference(orderNumber, saleReference),
    order_type: orderType,
    customer_name: textOrNull(payload.customer_name),
    table_name: orderType === 'dine_in' ? textOrNull(payload.table_name) : null,
    notes: kitchenNotes(payload, orderType),
  }
}
