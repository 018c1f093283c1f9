// The sale receipt, section by section from the top.
import { bySize, paymentMethodLabel, textOf, toAmount, type ReceiptLayout } from './receiptFormat'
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
import type { ReceiptPrintOptions, SaleReceipt } from './receiptTypes'

/** The first height of the drawing surface; the surface grows past it when needed. */
export function saleReceiptHeight(receipt: SaleReceipt, layout: ReceiptLayout): number {
  const { normalLine, smallLine, qrSize } = layout
  const customer = receipt.customer
  const payments = receipt.payments ?? []
  let h = bySize(layout, 510, 610) + (receipt.items?.length ?? 0) * bySize(layout, 100, 120)
  if (textOf(customer?.name) || textOf(customer?.company_name)) h += normalLine
  if (textOf(customer?.phone_number)) h += smallLine
  if (textOf(customer?.tax_no)) h += normalLine
  if (textOf(receipt.warehouse?.address)) h += 2 * normalLine
  for (const p of payments) h += normalLine + (p.nearpay ? 3 * smallLine : 0)
  if (isVatReceipt(receipt.company) && qrText(receipt.qr)) h += qrSize + 100
  h += 150
  return Math.max(h, bySize(layout, 700, 850))
}

export async function renderSaleReceipt(
  receipt: SaleReceipt,
  paperWidth: string,
  _options: ReceiptPrintOptions = {},
): Promise<HTMLCanvasElement> {
  const d = await startReceipt(paperWidth, (layout) => saleReceiptHeight(receipt, layout), 'تعذر إنشاء Canvas للإيصال')
  const layout = d.layout
  const small = { size: layout.smallFont }
  const bold = { weight: 700 as const }
  const vat = isVatReceipt(receipt.company)
  const currency = receipt.currency ?? 'SAR'
  const sale = receipt.sale ?? {}

  drawReceiptTop(
    d,
    businessName(receipt.company?.name, receipt.biller?.company_name, receipt.biller?.name),
    receipt.company,
    receipt.warehouse,
    vat ? 'فاتورة ضريبية مبسطة' : 'فاتورة مبيعات',
  )
  const number = textOf(sale.reference_no) || textOf(sale.id)
  if (number) d.wrapped(`رقم الفاتورة: ${number}`, bold)
  drawDateLine(d, sale.created_at)
  drawCustomerLines(d, receipt.customer)

  drawItemsBlock(d, receipt.items ?? [], { vat, currency, withImei: true, unitPrice: (i) => i.net_unit_price }, 4)

  d.row('المجموع قبل الضريبة', money(sale.total_price, currency))
  if (above0(sale.total_discount)) d.row('الخصم', money(sale.total_discount, currency))
  const tax = toAmount(sale.total_tax) + toAmount(sale.order_tax)
  if (vat && tax > 0) d.row('إجمالي ضريبة القيمة المضافة', money(tax, currency))
  if (above0(sale.shipping_cost)) d.row('الشحن', money(sale.shipping_cost, currency))
  d.gap(5)
  d.band('الإجمالي', money(sale.grand_total, currency))
  d.row('المدفوع', money(sale.paid_amount, currency), bold)
  if (above0(sale.remaining_amount)) d.row('المتبقي', money(sale.remaining_amount, currency), bold)

  const payments = receipt.payments ?? []
  if (payments.length > 0) {
    d.dashed()
    for (const p of payments) {
      d.row(paymentMethodLabel(p.paying_method), money(p.amount, currency), small)
      if (p.nearpay) {
        const line = cardLine(p.nearpay)
        if (line) d.right(line, small)
        if (textOf(p.nearpay.rrn)) d.row('رقم المرجع RRN', textOf(p.nearpay.rrn), small)
        if (textOf(p.nearpay.approval_code)) d.row('رمز الموافقة', textOf(p.nearpay.approval_code), small)
      }
      d.gap(bySize(layout, 3, 5))
    }
  } else if (textOf(sale.payment_mode)) {
    d.right(`طريقة الدفع: ${paymentMethodLabel(sale.payment_mode)}`, small)
  }

  const qr = qrText(receipt.qr)
  if (vat && qr) drawQrBlock(d, qr, 'رمز الفاتورة الإلكترونية')
  d.solid()
  d.centred('شكرًا لتسوقكم', { size: layout.titleFont, weight: 700 })
  d.centred('نتمنى لكم يومًا سعيدًا', small)
  d.centred('ZELVORA POS', { size: layout.smallFont, weight: 700 })
  return d.cropped(Math.max(d.y + 40, 100), 'تعذر تجهيز صورة الإيصال')
}
