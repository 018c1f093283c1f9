// The receipts the return and debit-note dialogs hand to printing, built from the stored
// document, the sale it belongs to and the business profile.
import { asRecord, finiteOr, idOrNull, textOrNull, trimOrNull, type JsonRecord } from '../data/values'
import type { BusinessProfile } from '../data/businessSettings'
import type {
  DebitNoteReceipt,
  ReceiptCompany,
  ReceiptCustomer,
  ReceiptWarehouse,
  RefundCardData,
  ReturnReceipt,
  SaleReceiptItem,
} from '../printing'
import type { DebitNoteRecord } from './debitNotes'
import type { SaleReturnLineInput, SaleReturnWithCreditNote } from './returnTypes'

export function receiptCompany(profile: BusinessProfile): ReceiptCompany {
  return { name: profile.business_name, vat_number: profile.tax_number, is_vat_registered: profile.vat_enabled === true }
}

/** Only when the sale payload holds a customer record. */
export function receiptCustomer(salePayload: JsonRecord): ReceiptCustomer | undefined {
  const customer = asRecord(salePayload.customer)
  if (!customer) return undefined
  return {
    name: textOrNull(customer.name),
    company_name: textOrNull(customer.company_name),
    phone_number: textOrNull(customer.phone_number ?? customer.phone),
    tax_no: textOrNull(customer.tax_no ?? customer.tax_number),
  }
}

/** Only when the sale payload holds a warehouse record. */
export function receiptWarehouse(salePayload: JsonRecord): ReceiptWarehouse | undefined {
  const warehouse = asRecord(salePayload.warehouse)
  if (!warehouse) return undefined
  return { name: textOrNull(warehouse.name), phone: textOrNull(warehouse.phone), address: textOrNull(warehouse.address) }
}

/** A returned line with what the receipt shows of it. */
export interface ReceiptLine {
  input: SaleReturnLineInput
  name: string
  code: string
  tax_rate: number
}

export interface ReturnReceiptSource {
  profile: BusinessProfile
  salePayload: JsonRecord
  saleReference: string
  saleReturn: SaleReturnWithCreditNote
  lines: ReceiptLine[]
  refundMethod: 'cash' | 'nearpay' | null
  refund: RefundCardData | null
}

export function buildReturnReceipt(s: ReturnReceiptSource): ReturnReceipt {
  const sum = (pick: (line: ReceiptLine) => number) => s.lines.reduce((total, line) => total + pick(line), 0)
  const receipt: ReturnReceipt = {
    company: receiptCompany(s.profile),
    customer: receiptCustomer(s.salePayload),
    warehouse: receiptWarehouse(s.salePayload),
    sale_return: {
      reference_no: trimOrNull(s.saleReturn.credit_note_reference_no) ?? s.saleReturn.reference_no,
      created_at: s.saleReturn.created_at,
      sale_reference_no: s.saleReference,
      total_qty: sum((l) => l.input.quantity),
      total_price: sum((l) => l.input.quantity * finiteOr(l.input.unit_price, 0)),
      total_discount: 0,
      total_tax: sum((l) => finiteOr(l.input.tax_amount, 0)),
      grand_total: s.saleReturn.total_amount,
      ...(s.refundMethod ? { refund_method: s.refundMethod } : {}),
    },
    items: s.lines.map(({ input, name, code, tax_rate }) => ({
      ...(idOrNull(input.product_id) === null ? {} : { product_id: input.product_id }),
      name,
      code,
      qty: input.quantity,
      net_unit_price: input.unit_price,
      discount: 0,
      tax_rate,
      tax: input.tax_amount,
      total: input.subtotal,
    })),
    currency: trimOrNull(s.profile.currency) ?? 'SAR',
  }
  if (s.refund) receipt.nearpay = s.refund
  const qr = trimOrNull(s.saleReturn.zatca_qr)
  if (qr) receipt.qr = qr
  return receipt
}

/** A counted line of a debit note with what the receipt shows of it. */
export interface DebitReceiptLine {
  sale_item_id: number
  product_id: number
  name: string
  code: string
  quantity: number
  increase: number
  tax_rate: number
}

export interface DebitNoteReceiptSource {
  profile: BusinessProfile
  salePayload: JsonRecord
  saleReference: string
  note: DebitNoteRecord
  lines: DebitReceiptLine[]
  method: 'cash' | 'nearpay'
  card: JsonRecord | null
}

export function buildDebitNoteReceipt(s: DebitNoteReceiptSource): DebitNoteReceipt {
  const items: SaleReceiptItem[] = s.lines.map((line) => {
    const tax = (line.tax_rate / 100) * line.quantity * line.increase
    return {
      product_sale_id: line.sale_item_id,
      product_id: idOrNull(line.product_id) ?? undefined,
      name: line.name,
      code: line.code,
      qty: line.quantity,
      unit_price: line.increase,
      net_unit_price: line.increase,
      tax_rate: line.tax_rate,
      tax,
      total: line.quantity * line.increase + tax,
    }
  })
  return {
    company: receiptCompany(s.profile),
    customer: receiptCustomer(s.salePayload),
    warehouse: receiptWarehouse(s.salePayload),
    items,
    debit_note: {
      uuid: s.note.id,
      reference: s.note.reference_no,
      reference_no: s.note.reference_no,
      created_at: s.note.created_at,
      sale_reference_no: s.saleReference,
      reason: s.note.reason,
      payment_method: s.method,
      total_qty: s.lines.reduce((sum, line) => sum + line.quantity, 0),
      total_price: s.note.subtotal,
      total_discount: 0,
      total_tax: s.note.tax_total,
      grand_total: s.note.grand_total,
    },
    nearpay: s.card,
    currency: trimOrNull(s.profile.currency) ?? 'SAR',
  }
}
