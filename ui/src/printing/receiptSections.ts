// Sections that the sale, return and debit-note receipts draw alike.
import { ReceiptDrawing } from './receiptCanvas'
import { loadReceiptFonts } from './receiptFonts'
import {
  cardDataLine,
  formatMoney,
  formatQuantity,
  formatReceiptDate,
  receiptLayoutFor,
  textOf,
  toAmount,
  type ReceiptLayout,
} from './receiptFormat'
import type { ReceiptCompany, ReceiptCustomer, ReceiptWarehouse, SaleReceiptItem } from './receiptTypes'

/** Only the boolean true makes a VAT receipt. */
export function isVatReceipt(company: ReceiptCompany | undefined): boolean {
  return company?.is_vat_registered === true
}

export function money(value: unknown, currency: string): string {
  return `${formatMoney(value)} ${currency}`
}

export function above0(value: unknown): boolean {
  return toAmount(value) > 0
}

/** A blank surface for a receipt on this paper, once the receipt fonts are loaded. */
export async function startReceipt(
  paperWidth: string,
  estimatedHeight: (layout: ReceiptLayout) => number,
  surfaceError: string,
): Promise<ReceiptDrawing> {
  await loadReceiptFonts()
  const layout = receiptLayoutFor(paperWidth)
  return new ReceiptDrawing(layout, estimatedHeight(layout), surfaceError)
}

/** The business name with its header lines, a rule, then the receipt's title. */
export function drawReceiptTop(
  d: ReceiptDrawing,
  name: string,
  company: ReceiptCompany | undefined,
  warehouse: ReceiptWarehouse | undefined,
  title: string,
): void {
  d.centred(name, { size: d.layout.companyFont, weight: 700 })
  drawHeaderLines(d, company, warehouse)
  d.gap(5)
  d.solid()
  d.centred(title, { size: d.layout.titleFont, weight: 700 })
}

/** VAT number (on a VAT receipt) and the warehouse lines, under the business name. */
function drawHeaderLines(d: ReceiptDrawing, company: ReceiptCompany | undefined, warehouse: ReceiptWarehouse | undefined): void {
  const small = { size: d.layout.smallFont }
  const vat = textOf(company?.vat_number)
  if (isVatReceipt(company) && vat) d.centred(`الرقم الضريبي: ${vat}`, small)
  const name = textOf(warehouse?.name)
  if (name) d.centred(name, { weight: 700 })
  const address = textOf(warehouse?.address)
  if (address) d.centred(address, small)
  const phone = textOf(warehouse?.phone)
  if (phone) d.centred(`هاتف: ${phone}`, small)
}

export function drawDateLine(d: ReceiptDrawing, createdAt: unknown): void {
  const date = formatReceiptDate(createdAt)
  if (date) d.right(`التاريخ: ${date}`, { size: d.layout.smallFont })
}

export function drawCustomerLines(d: ReceiptDrawing, customer: ReceiptCustomer | undefined): void {
  const small = { size: d.layout.smallFont }
  const name = textOf(customer?.name) || textOf(customer?.company_name)
  if (name) d.wrapped(`العميل: ${name}`)
  const phone = textOf(customer?.phone_number)
  if (phone) d.right(`الجوال: ${phone}`, small)
  const taxNo = textOf(customer?.tax_no)
  if (taxNo) d.wrapped(`الرقم الضريبي للعميل: ${taxNo}`, small)
}

function drawItemsHeader(d: ReceiptDrawing): void {
  d.solid()
  d.row('الصنف', 'الإجمالي', { weight: 700 })
  d.dashed()
}

export interface ItemOptions {
  vat: boolean
  currency: string
  withImei: boolean
  unitPrice: (item: SaleReceiptItem) => unknown
}

/** One block per item, a dashed separator between two of them. */
function drawItems(d: ReceiptDrawing, items: SaleReceiptItem[], o: ItemOptions): void {
  const small = { size: d.layout.smallFont }
  items.forEach((item, index) => {
    if (index > 0) {
      d.gap(3)
      d.dashed()
    }
    d.wrapped(textOf(item.name) || 'منتج', { size: d.layout.itemFont, weight: 700 })
    const code = textOf(item.code)
    if (code) d.right(`# ${code}`, small)
    const unit = o.unitPrice(item)
    const total = item.total === undefined || item.total === null ? toAmount(item.qty) * toAmount(unit) : item.total
    d.row(`${formatQuantity(item.qty)} × ${formatMoney(unit)}`, money(total, o.currency))
    if (o.vat && above0(item.tax)) d.row(`ضريبة ${formatQuantity(item.tax_rate)}%`, money(item.tax, o.currency), small)
    const imei = textOf(item.imei_number)
    if (o.withImei && imei) d.right(`IMEI: ${imei}`, small)
  })
}

/** The items under their header, `space` dots above and below, closed by the totals' rule. */
export function drawItemsBlock(d: ReceiptDrawing, items: SaleReceiptItem[], o: ItemOptions, space: number): void {
  d.gap(space)
  drawItemsHeader(d)
  drawItems(d, items, o)
  d.gap(space)
  d.solid()
}

/** The e-invoice QR code under its caption, between rules. */
export function drawQrBlock(d: ReceiptDrawing, qr: string, caption: string): void {
  const side = d.layout.qrSize
  d.gap(8)
  d.solid()
  d.centred(caption, { size: d.layout.smallFont, weight: 700 })
  d.qr(qr, side)
  d.gap(side + 18)
}

/** The card line of a NearPay payment or refund ('' when there is nothing to show). */
export function cardLine(card: { card_scheme?: unknown; masked_pan?: unknown }): string {
  return cardDataLine(card.card_scheme, card.masked_pan)
}

export function businessName(...candidates: unknown[]): string {
  for (const c of candidates) {
    const text = textOf(c)
    if (text) return text
  }
  return 'ZELVORA POS'
}

/** The QR text exactly as stored ('' for none or blank). */
export function qrText(qr: unknown): string {
  return typeof qr === 'string' && qr.trim() !== '' ? qr : ''
}
