// The receipt of a debit note (an extra charge against a sale). Unlike the other two it is not
// cropped: the picture is the drawing surface at its estimated height, blank rest included. A
// surface that had to grow ends at its content instead: its blank rest would be metres of paper.
import { bySize, paymentMethodLabel, textOf, type ReceiptLayout } from './receiptFormat'
import {
  above0,
  businessName,
  drawCustomerLines,
  drawDateLine,
  drawItemsBlock,
  drawReceiptTop,
  isVatReceipt,
  money,
  qrText,
  startReceipt,
} from './receiptSections'
import type { DebitNoteReceipt, SaleReceiptItem } from './receiptTypes'

export function debitNoteReceiptHeight(receipt: DebitNoteReceipt, layout: ReceiptLayout): number {
  let h = bySize(layout, 650, 800) + (receipt.items?.length ?? 0) * bySize(layout, 105, 125)
  if (receipt.nearpay) h += 8 * layout.smallLine
  // The QR allowance counts whenever there is a QR text, VAT receipt or not.
  if (qrText(receipt.qr)) h += layout.qrSize + 80
  return h + 220
}

function unitPrice(item: SaleReceiptItem): unknown {
  return item.unit_price ?? item.net_unit_price ?? 0
}

export async function renderDebitNoteReceipt(receipt: DebitNoteReceipt, paperWidth: string): Promise<HTMLCanvasElement> {
  const d = await startReceipt(paperWidth, (layout) => debitNoteReceiptHeight(receipt, layout), 'تعذر إنشاء Canvas للإشعار المدين')
  const layout = d.layout
  const small = { size: layout.smallFont }
  const vat = isVatReceipt(receipt.company)
  const currency = receipt.currency ?? 'SAR'
  const note = receipt.debit_note ?? {}

  drawReceiptTop(d, businessName(receipt.company?.name), receipt.company, receipt.warehouse, vat ? 'إشعار مدين' : 'إيصال إشعار مدين')
  const number = textOf(note.reference_no) || textOf(note.reference) || textOf(note.id)
  if (number) d.wrapped(`رقم الإشعار: ${number}`, { weight: 700 })
  const original = textOf(note.sale_reference_no)
  if (original) d.wrapped(`الفاتورة الأصلية: ${original}`, { size: layout.smallFont, weight: 700 })
  drawDateLine(d, note.created_at)
  drawCustomerLines(d, receipt.customer)
  const reason = textOf(note.reason)
  if (reason) d.wrapped(`السبب: ${reason}`, small)

  drawItemsBlock(d, receipt.items ?? [], { vat, currency, withImei: false, unitPrice }, 5)

  d.row('قيمة الزيادة قبل الضريبة', money(note.total_price, currency))
  if (above0(note.total_discount)) d.row('الخصم', money(note.total_discount, currency))
  if (vat && above0(note.total_tax)) d.row('ضريبة القيمة المضافة', money(note.total_tax, currency))
  d.gap(5)
  d.band('إجمالي الإشعار المدين', money(note.grand_total, currency))
  if (textOf(note.payment_method)) d.right(`طريقة التحصيل: ${paymentMethodLabel(note.payment_method)}`, small)

  const card = receipt.nearpay
  if (card) {
    d.dashed()
    d.centred('بيانات عملية الدفع', { weight: 700 })
    const scheme = [textOf(card.card_scheme), textOf(card.masked_pan)].filter((p) => p !== '').join(' ')
    if (scheme) d.right(`البطاقة: ${scheme}`, small)
    if (textOf(card.approval_code)) d.right(`رمز الموافقة: ${textOf(card.approval_code)}`, small)
    if (textOf(card.rrn)) d.right(`RRN: ${textOf(card.rrn)}`, small)
    if (textOf(card.stan)) d.right(`STAN: ${textOf(card.stan)}`, small)
  }

  const qr = qrText(receipt.qr)
  if (vat && qr) {
    d.gap(15)
    d.dashed()
    d.qr(qr, layout.qrSize, (layout.width - layout.qrSize) / 2)
    d.gap(layout.qrSize + 15)
  }
  d.centred('شكرًا لتعاملكم معنا', small)
  return d.grew ? d.cropped(Math.max(d.y + 40, 100), 'تعذر إنشاء Canvas للإشعار المدين') : d.surface()
}
