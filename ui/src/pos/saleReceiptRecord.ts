// The receipt of a sale just stored, filled from the sale record the screen built, the row as
// stored (its reference and ZATCA QR text) and the screen's choices. Its figures are the stored
// ones, so the paper matches the books.
import { finiteOr, isMissing, parseJsonRecord, roundMoney, trimOrNull, type JsonRecord } from '../data/values'
import type { BusinessProfile } from '../data/businessSettings'
import type { SaleReceipt, SaleReceiptItem, SaleReceiptPayment } from '../printing'
import type { CartLine, CustomerPayload, LocalSaleRow, SalePayload } from './saleTypes'

export interface SaleReceiptSource {
  saleId: string
  payload: SalePayload
  orderNumber: number
  /** The row as stored (its payload text and QR); null when it could not be read back. */
  stored: Pick<LocalSaleRow, 'payload' | 'zatca_qr'> | null
  profile: BusinessProfile | null
  warehouse: JsonRecord | null
  customer: CustomerPayload | null
  lines: readonly CartLine[]
  lineName: (line: CartLine) => string
  /** The receipt's word for a sale without a named customer. */
  cashCustomerName: string
  /** A card purchase's result, when the sale was paid through one. */
  cardResult?: JsonRecord | null
  now: string
}

const at = (list: unknown, i: number) => (Array.isArray(list) ? list[i] : undefined)
const amount = (value: unknown) => finiteOr(value, 0)

function cardData(result: JsonRecord): SaleReceiptPayment['nearpay'] {
  const pick = (key: string) => (isMissing(result[key]) ? undefined : String(result[key]))
  return {
    status: pick('status'),
    rrn: pick('rrn'),
    stan: pick('stan'),
    approval_code: pick('approval_code'),
    card_scheme: pick('card_scheme'),
    masked_pan: pick('masked_pan'),
    entry_mode: pick('entry_mode'),
  }
}

export function buildSaleReceipt(source: SaleReceiptSource): SaleReceipt {
  const { payload, stored, profile, customer, warehouse, cardResult } = source
  const grandTotal = amount(payload.grand_total)
  const paid = amount(payload.paid_amount) || grandTotal
  const taxes = Array.isArray(payload.tax) ? payload.tax : []
  const reference = trimOrNull(stored ? parseJsonRecord(stored.payload).reference_no : null) ?? source.saleId
  const qr = trimOrNull(stored?.zatca_qr)
  const mode = String(payload.payment_mode ?? '')

  const sale: SaleReceipt['sale'] = {
    id: 0,
    reference_no: reference,
    order_type: payload.order_type,
    order_number: source.orderNumber,
    warehouse_id: payload.warehouse_id,
    warehouse_name: warehouse ? String(warehouse.name ?? '') : '',
    customer_id: payload.customer_id,
    customer_name: (customer && trimOrNull(customer.name)) ?? source.cashCustomerName,
    total_qty: payload.total_qty,
    total_price: payload.total_price,
    total_discount: payload.total_discount,
    total_tax: roundMoney(taxes.reduce<number>((sum, t) => sum + amount(t), 0)),
    order_tax: 0,
    shipping_cost: 0,
    grand_total: grandTotal,
    paid_amount: paid,
    remaining_amount: roundMoney(Math.max(0, grandTotal - paid)),
    payment_mode: mode,
    payment_status: payload.payment_status,
    sale_status: payload.sale_status,
    payment_note: payload.payment_note,
    created_at: source.now,
  }
  if (!isMissing(payload.table_name) && payload.table_name !== '') sale.table_name = payload.table_name
  if (!isMissing(payload.guest_count)) sale.guest_count = payload.guest_count

  const items: SaleReceiptItem[] = source.lines.map((line, i) => ({
    id: Number(line.id),
    product_id: Number(line.id),
    name: source.lineName(line),
    code: isMissing(line.code) ? '' : String(line.code),
    qty: at(payload.qty, i) as number,
    net_unit_price: at(payload.net_unit_price, i) as number,
    discount: at(payload.discount, i) as number,
    tax: at(payload.tax, i) as number,
    tax_rate: at(payload.tax_rate, i) as number,
    notes: at(payload.item_notes, i) as string | null,
    total: at(payload.subtotal, i) as number,
  }))

  const payment: SaleReceiptPayment = {
    id: 1,
    amount: paid,
    change: 0,
    paying_method: mode,
    payment_note: payload.payment_note,
  }
  if (cardResult) {
    if (!isMissing(cardResult.reference)) payment.reference = String(cardResult.reference)
    payment.nearpay = cardData(cardResult)
  }

  const receipt: SaleReceipt = {
    company: {
      name: trimOrNull(profile?.business_name) ?? 'ZELVORA POS',
      vat_number: profile?.tax_number ?? null,
      is_vat_registered: profile?.vat_enabled === true,
      is_zatca: qr !== null,
    },
    sale,
    customer: customer ?? undefined,
    warehouse: (warehouse as SaleReceipt['warehouse']) ?? undefined,
    items,
    payments: [payment],
    payment_methods: [mode],
    currency: 'SAR',
  }
  if (qr !== null) receipt.qr = qr
  return receipt
}
