// The records that travel with a sale: the request of createLocalSale, the sale as its caller
// builds it (line data as parallel arrays, element i of each array belonging to line i), the
// stored line and the customer record of the sale screen.
import type { KitchenOrderType } from '../kitchen'
import type { SqlValue } from '../data/sqlTypes'

/** One set of order types for sales, held orders and kitchen orders. */
export type OrderType = KitchenOrderType

export interface SalePayload {
  product_id?: unknown
  qty?: Array<number | null | undefined>
  net_unit_price?: Array<number | null | undefined>
  discount?: Array<number | null | undefined>
  tax_rate?: Array<number | null | undefined>
  tax?: Array<number | null | undefined>
  subtotal?: Array<number | null | undefined>
  sale_unit?: Array<string | null | undefined>
  product_code?: Array<string | null | undefined>
  product_batch_id?: Array<number | null | undefined>
  imei_number?: Array<string | null | undefined>
  item_notes?: Array<string | null | undefined>
  project_item_id?: string | null | Array<string | null | undefined>
  warehouse_id?: number | null
  customer_id?: number | string | null
  project_id?: string | null
  order_type?: string
  table_name?: string | null
  guest_count?: number | null
  order_number?: number | null
  total_qty?: number
  total_discount?: number
  sale_discount_type?: string
  sale_discount_value?: number
  total_price?: number
  grand_total?: number
  paid_amount?: number
  sale_status?: number
  payment_status?: number
  payment_mode?: string | null
  payment_note?: string | null
  gift_card_id?: null
  gift_card_code?: null
  nearpay?: unknown
  payment_provider?: string
  customer_name?: string | null
  sale_note?: string | null
  notes?: string | null
  [key: string]: unknown
}

export interface CreateSaleRequest {
  tenant_id: string
  domain: string
  payload: SalePayload
}

/** The JSON in sale_items.payload. */
export interface SaleItemPayload {
  product_id: number
  qty: number
  net_unit_price: number
  subtotal: number
  discount: number
  tax_rate: number
  tax: number
  sale_unit: string
  product_code: string
  product_batch_id: number | null
  imei_number: string
  notes: string | null
}

/** The JSON in customers.payload, as the sale screen writes it. */
export interface CustomerPayload {
  id: number
  name: string
  phone: string | null
  phone_number: string | null
  email: string | null
  tax_no: string | null
  address: string | null
  is_active: number
  [key: string]: unknown
}

/** A sales row as stored. */
export interface LocalSaleRow {
  id: string
  server_id: number | null
  tenant_id: string
  domain: string
  warehouse_id: number
  customer_id: number | null
  project_id: string | null
  order_number: number | null
  total_qty: number
  total_price: number
  grand_total: number
  paid_amount: number
  payment_mode: string | null
  payment_status: number | null
  sale_status: number | null
  payment_note: string | null
  payload: string
  sync_status: string
  zatca_status: string
  zatca_qr: string | null
  zatca_response: string | null
  zatca_invoice_hash: string | null
  zatca_icv: number | null
  zatca_submitted_at: string | null
  zatca_last_error: string | null
  created_at: string
  updated_at: string
  synced_at: string | null
}

/** One product in the sale screen's cart (also an element of a held order's cart). */
export interface CartLine {
  /** Every key of the catalogue product rides along. */
  [key: string]: unknown
  price: number
  quantity: number
  kitchen_note: string
  warehouse_id: number
  warehouse_stock: number
}

/** An SQL condition with its bound values, which a guarded statement of a sale's batch holds to. */
export interface SqlCondition {
  sql: string
  values: SqlValue[]
}
