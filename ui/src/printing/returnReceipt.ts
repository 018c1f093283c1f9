// The receipt of a sale return (a credit note on a VAT receipt).
import { bySize, formatMoney, paymentMethodLabel, textOf, type ReceiptLayout } from './receiptFormat'
import {
  above0,
  businessName,
  cardLine,
  drawCustomerLines,
  drawDateLine,
  drawItemsBlock,
  drawQrBlock,
  drawReceiptTop,
  isVatReceipt,
  money,
  qrText,
  startReceipt,
} from './receiptSections'
import type { ReturnReceipt } from './receiptTypes'

export function returnReceiptHeight(receipt: ReturnReceipt, layout: ReceiptLayout): number {
  let h = bySize(layout, 650, 800) + (receipt.items?.length ?? 0) * bySize(layout, 105, 125)
  if (receipt.nearpay) h += 8 * layout.smallLine
  if (isVatReceipt(receipt.company) && qrText(receipt.qr)) h += layout.qrSize + 100
  return h + 200
}

export async function renderReturnReceipt(receipt: ReturnReceipt, paperWidth: string): Promise<HTMLCanvasElement> {
  const d = await startReceipt(paperWidth, (layout) => returnReceiptHeight(receipt, layout), 'تعذر إنشاء Canvas لإيصال المرتجع')
  const layout = d.layout
  const small = { size: layout.smallFont }
  const smallBold = { size: layout.smallFont, weight: 700 as const }
  const vat = isVatReceipt(receipt.company)
  const currency = receipt.currency ?? 'SAR'
  const ret = receipt.sale_return ?? {}

  drawReceiptTop(
    d,
    businessName(receipt.company?.name),
    receipt.company,
    receipt.warehouse,
    vat ? 'إشعار دائن - مرتجع مبيعات' : 'إيصال مرتجع مبيعات',
  )
  const number = textOf(ret.reference_no) || textOf(ret.id)
  if (number) d.wrapped(`رقم المرتجع: ${number}`, { weight: 700 })
  const original = textOf(ret.sale_reference_no)
  if (original) d.wrapped(`الفاتورة الأصلية: ${original}`, smallBold)
  drawDateLine(d, ret.created_at)
  drawCustomerLines(d, receipt.customer)

  drawItemsBlock(d, receipt.items ?? [], { vat, currency, withImei: false, unitPrice: (i) => i.net_unit_price }, 5)

  d.row('المجموع قبل الضريبة', money(ret.total_price, currency))
  if (above0(ret.total_discount)) d.row('الخصم', money(ret.total_discount, currency))
  if (vat && above0(ret.total_tax)) d.row('إجمالي ضريبة القيمة المضافة', money(ret.total_tax, currency))
  d.gap(5)
  d.band('إجمالي المرتجع', money(ret.grand_total, currency))
  if (textOf(ret.refund_method)) d.right(`طريقة الاسترداد: ${paymentMethodLabel(ret.refund_method)}`, small)

  const card = receipt.nearpay
  if (card) {
    d.dashed()
    d.centred('بيانات عملية الاسترداد', { weight: 700 })
    const line = cardLine(card)
    if (line) d.right(line, smallBold)
    if (card.amount_halalas !== undefined && card.amount_halalas !== null) {
      d.row('المبلغ المسترد', `${formatMoney(Number(card.amount_halalas) / 100)} ${currency}`, smallBold)
    }
    if (textOf(card.rrn)) d.row('رقم المرجع RRN', textOf(card.rrn), small)
    if (textOf(card.stan)) d.row('STAN', textOf(card.stan), small)
    if (textOf(card.approval_code)) d.row('رمز الموافقة', textOf(card.approval_code), small)
    const reference = textOf(card.customer_reference_number) || textOf(card.reference)
    if (reference) d.wrapped(`مرجع الاسترداد: ${reference}`, small)
    const status = textOf(card.status)
    if (status) {
      d.centred(status.toUpperCase() === 'APPROVED' ? 'تم الاسترداد بنجاح' : `حالة الاسترداد: ${status}`, { weight: 700 })
    }
  }

  const qr = qrText(receipt.qr)
  if (vat && qr) drawQrBlock(d, qr, 'رمز الإشعار الدائن الإلكتروني')
  d.gap(5)
  d.solid()
  d.centred('إيصال مرتجع', { size: layout.titleFont, weight: 700 })
  d.centred('يرجى الاحتفاظ بهذا الإيصال', small)
  d.gap(4)
  d.centred('ZELVORA POS', smallBold)
  return d.cropped(Math.max(d.y + 40, 100), 'تعذر تجهيز صورة إيصال المرتجع')
}
