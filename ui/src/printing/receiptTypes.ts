// The records callers hand to printing. Every field is optional; amounts may come as numbers or
// numeric text, and a missing one counts as 0.
export type Amount = number | string | null | undefined
export type Text = string | number | null | undefined

export interface ReceiptCompany {
  name?: Text
  vat_number?: Text
  is_vat_registered?: unknown
  is_zatca?: boolean
}

export interface ReceiptWarehouse {
  name?: Text
  address?: Text
  phone?: Text
}

export interface ReceiptCustomer {
  name?: Text
  company_name?: Text
  phone_number?: Text
  tax_no?: Text
}

export interface CardData {
  card_scheme?: Text
  masked_pan?: Text
  rrn?: Text
  approval_code?: Text
  stan?: Text
  status?: Text
  entry_mode?: Text
}

export interface SaleReceiptItem {
  id?: number | string
  product_id?: number | string
  name?: Text
  code?: Text
  qty?: Amount
  net_unit_price?: Amount
  unit_price?: Amount
  total?: Amount
  tax?: Amount
  tax_rate?: Amount
  imei_number?: Text
  discount?: Amount
  notes?: Text
  product_sale_id?: number | string
}

export interface SaleReceiptPayment {
  id?: number | string
  paying_method?: Text
  amount?: Amount
  nearpay?: CardData | null
  reference?: Text
  change?: Amount
  payment_note?: Text
}

export interface SaleReceiptSale {
  id?: number | string
  reference_no?: Text
  created_at?: Text
  total_price?: Amount
  total_discount?: Amount
  total_tax?: Amount
  order_tax?: Amount
  shipping_cost?: Amount
  grand_total?: Amount
  paid_amount?: Amount
  remaining_amount?: Amount
  payment_mode?: Text
  [carried: string]: unknown
}

export interface SaleReceipt {
  company?: ReceiptCompany
  biller?: { company_name?: Text; name?: Text }
  warehouse?: ReceiptWarehouse
  sale?: SaleReceiptSale
  customer?: ReceiptCustomer
  items?: SaleReceiptItem[]
  payments?: SaleReceiptPayment[]
  payment_methods?: string[]
  qr?: string | null
  currency?: string
}

export interface ReceiptPrintOptions {
  environment?: string
  tenantDomain?: string | null
}

export interface RefundCardData extends CardData {
  amount_halalas?: Amount
  customer_reference_number?: Text
  reference?: Text
  transaction_id?: Text
  intent_id?: Text
}

export interface ReturnReceipt {
  company?: ReceiptCompany
  customer?: ReceiptCustomer
  warehouse?: ReceiptWarehouse
  sale_return?: {
    reference_no?: Text
    id?: number | string
    created_at?: Text
    sale_reference_no?: Text
    total_qty?: Amount
    total_price?: Amount
    total_discount?: Amount
    total_tax?: Amount
    grand_total?: Amount
    refund_method?: Text
  }
  items?: SaleReceiptItem[]
  nearpay?: RefundCardData | null
  qr?: string | null
  currency?: string
}

export interface DebitNoteReceipt {
  company?: ReceiptCompany
  customer?: ReceiptCustomer
  warehouse?: ReceiptWarehouse
  debit_note?: {
    reference_no?: Text
    reference?: Text
    id?: number | string
    uuid?: Text
    created_at?: Text
    sale_reference_no?: Text
    reason?: Text
    payment_method?: Text
    total_qty?: Amount
    total_price?: Amount
    total_discount?: Amount
    total_tax?: Amount
    grand_total?: Amount
  }
  items?: SaleReceiptItem[]
  nearpay?: CardData | null
  qr?: string | null
  currency?: string
}
