// The records of returns and their credit notes: what createSaleReturn takes, the stored rows,
// and the credit-note state a return is read with.

/** One returned line of a request. */
export interface SaleReturnLineInput {
  product_id: number
  /** The sale line returned; without it the line is found by product. */
  sale_item_id?: number | null
  quantity: number
  /** Absent: what one unit cost before VAT, after the sale discount. */
  unit_price?: number | null
  /** VAT of the returned quantity; negative counts as 0; absent: its share of the line's VAT. */
  tax_amount?: number | null
  /** Amount with VAT; absent: quantity × unit price + tax amount. */
  subtotal?: number | null
}

export interface SaleReturnInput {
  sale_id: string
  warehouse_id: number
  items: SaleReturnLineInput[]
  /** Absent: the return total; else max(0, value), at most the return total. */
  refund_amount?: number | null
  reason?: string | null
  /** The shift that pays a cash refund. */
  shift_id?: string | null
  /** "cash" or "nearpay", compared trimmed and lower-cased. */
  refund_method?: string | null
  created_by?: number | null
}

/** A sale_returns row. */
export interface SaleReturnRecord {
  id: string
  reference_no: string
  sale_id: string
  warehouse_id: number
  total_amount: number
  refund_amount: number
  reason: string | null
  created_by: number | null
  created_at: string
  updated_at: string
}

/** A sale_return_items row as a return writes it. */
export interface SaleReturnLine {
  return_id: string
  sale_item_id: number
  product_id: number
  quantity: number
  unit_price: number
  tax_amount: number
  subtotal: number
  created_at: string
}

/** What createSaleReturn answers. */
export interface CreatedSaleReturn extends SaleReturnRecord {
  credit_note_reference_no: string
}

/** A credit_notes row without its ZATCA columns. */
export interface CreditNoteRecord {
  id: string
  reference_no: string
  sale_return_id: string
  sale_id: string
  subtotal: number
  tax_total: number
  grand_total: number
  reason: string | null
  created_by: number | null
  created_at: string
  updated_at: string
}

/** A return with the ZATCA state of its newest credit note (absent when it has none). */
export interface SaleReturnWithCreditNote extends SaleReturnRecord {
  credit_note_reference_no?: string | null
  zatca_status?: string
  zatca_qr?: string | null
  zatca_response?: string | null
  zatca_invoice_hash?: string | null
  zatca_icv?: number | null
  zatca_submitted_at?: string | null
  zatca_last_error?: string | null
}
