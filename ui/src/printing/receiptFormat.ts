// Page metrics of the two paper widths and the formatters every receipt shares.
import { formatDateTime } from '../frame/i18n/dates'

export interface ReceiptLayout {
  width: number
  padding: number
  contentWidth: number
  qrSize: number
  companyFont: number
  titleFont: number
  normalFont: number
  smallFont: number
  totalFont: number
  itemFont: number
  normalLine: number
  smallLine: number
}

const NARROW: ReceiptLayout = {
  width: 384, padding: 14, contentWidth: 356, qrSize: 180, companyFont: 27, titleFont: 21,
  normalFont: 18, smallFont: 16, totalFont: 22, itemFont: 19, normalLine: 28, smallLine: 24,
}
const WIDE: ReceiptLayout = {
  width: 576, padding: 24, contentWidth: 528, qrSize: 220, companyFont: 34, titleFont: 25,
  normalFont: 22, smallFont: 19, totalFont: 28, itemFont: 24, normalLine: 34, smallLine: 28,
}

/** 58 mm paper prints 384 dots wide; any other value gives the 80 mm layout (576 dots). */
export function receiptLayoutFor(paperWidth: unknown): ReceiptLayout {
  return paperWidth === '58mm' ? NARROW : WIDE
}

/** The 58 mm or the 80 mm one of a pair of sizes. */
export function bySize(layout: ReceiptLayout, narrow: number, wide: number): number {
  return layout.width === 384 ? narrow : wide
}

/** The page's number conversion, a missing value counting as 0. */
export function toAmount(value: unknown): number {
  if (value === null || value === undefined) return 0
  return Number(value)
}

/** Two decimals, full stop, Western digits; anything not finite prints "0.00". */
export function formatMoney(value: unknown): string {
  const n = toAmount(value)
  return Number.isFinite(n) ? n.toFixed(2) : '0.00'
}

const METHOD_LABELS: Record<string, string> = {
  cash: 'نقدي',
  card: 'بطاقة',
  'credit card': 'بطاقة',
  mada: 'مدى',
  terminal: 'جهاز الدفع',
  bank: 'تحويل بنكي',
  'bank transfer': 'تحويل بنكي',
}

export function paymentMethodLabel(method: unknown): string {
  const text = method === null || method === undefined ? '' : String(method)
  const key = text.trim().toLowerCase()
  if (key === '') return 'الدفع'
  return METHOD_LABELS[key] ?? text
}

const RECEIPT_DATE: Intl.DateTimeFormatOptions = {
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
}

/** Empty for no value, the text itself when it is no date, else the Arabic (Gregorian) form of the moment. */
export function formatReceiptDate(value: unknown): string {
  return formatDateTime(value, 'ar', RECEIPT_DATE)
}

/** A text field as trimmed text ('' for none). */
export function textOf(value: unknown): string {
  return value === null || value === undefined ? '' : String(value).trim()
}

/**
 * Word wrap at `limit` as `measure` sees it: words joined by one space while they fit; a word
 * wider than the limit alone is cut between code points.
 */
export function wrapText(text: string, limit: number, measure: (s: string) => number): string[] {
  const words = text.trim().split(/\s+/).filter((w) => w !== '')
  const lines: string[] = []
  let current = ''
  for (const word of words) {
    const joined = current === '' ? word : current + ' ' + word
    if (measure(joined) <= limit) {
      current = joined
      continue
    }
    if (current !== '') lines.push(current)
    current = ''
    if (measure(word) <= limit) {
      current = word
      continue
    }
    for (const ch of Array.from(word)) {
      if (current !== '' && measure(current + ch) > limit) {
        lines.push(current)
        current = ''
      }
      current += ch
    }
  }
  if (current !== '') lines.push(current)
  return lines
}

/** Card scheme and "•••• 1234" (the last four digits of the masked number), joined by a space. */
export function cardDataLine(scheme: unknown, maskedPan: unknown): string {
  const digits = textOf(maskedPan).replace(/\D/g, '')
  const parts = [textOf(scheme), digits === '' ? '' : '•••• ' + digits.slice(-4)]
  return parts.filter((p) => p !== '').join(' ')
}

/** The page's way of writing a quantity ("2", "1.5"). */
export function formatQuantity(value: unknown): string {
  return String(toAmount(value))
}
