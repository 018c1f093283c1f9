// The fixed Arabic labels of the project pages. These pages keep their own Arabic texts in every
// interface language (they are written right to left whatever the language), so their labels
// live here rather than in the catalogues.
import { formatDay } from '../frame/i18n/dates'
import type { SalePaymentState } from './types'

export const CURRENCY = 'ر.س'
export const NONE = '—'

export const PROJECT_STATUS_LABELS: Record<string, string> = {
  active: 'قيد التنفيذ',
  draft: 'مسودة',
  on_hold: 'متوقف مؤقتًا',
  completed: 'مكتمل',
  cancelled: 'ملغي',
}

/** The filter's order on the list page; the form offers draft first. */
export const LIST_STATUS_ORDER = ['active', 'draft', 'on_hold', 'completed', 'cancelled'] as const
export const FORM_STATUS_ORDER = ['draft', 'active', 'on_hold', 'completed', 'cancelled'] as const

export const SALE_PAYMENT_STATE_LABELS: Record<SalePaymentState, string> = {
  paid: 'مسدد',
  partial: 'جزئي',
  unpaid: 'غير مسدد',
}

export const CERTIFICATE_STATUS_LABELS: Record<string, string> = {
  draft: 'مسودة',
  submitted: 'مرسل',
  approved: 'معتمد',
  paid: 'مدفوع',
  rejected: 'مرفوض',
}

export const SUBCONTRACT_STATUS_LABELS: Record<string, string> = {
  draft: 'مسودة',
  active: 'نشط',
  on_hold: 'متوقف',
  completed: 'مكتمل',
  cancelled: 'ملغي',
}

export const DOCUMENT_TYPE_LABELS: Record<string, string> = {
  contract: 'عقد',
  invoice: 'فاتورة',
  drawing: 'مخطط',
  permit: 'ترخيص',
  photo: 'صورة',
  report: 'تقرير',
  other: 'أخرى',
}

export const SALE_PAYMENT_MODES = [
  { value: 'Credit', label: 'آجل' },
  { value: 'Cash', label: 'نقدي' },
  { value: 'Credit Card', label: 'بطاقة' },
  { value: 'Bank Transfer', label: 'تحويل بنكي' },
] as const

export const EXPENSE_PAYMENT_METHODS = [
  { value: 'cash', label: 'نقدي' },
  { value: 'card', label: 'بطاقة' },
  { value: 'bank_transfer', label: 'تحويل بنكي' },
  { value: 'other', label: 'أخرى' },
] as const

export const PROJECT_PAYMENT_METHODS = [
  { value: 'bank', label: 'تحويل بنكي' },
  { value: 'cash', label: 'نقدي' },
  { value: 'card', label: 'بطاقة' },
  { value: 'cheque', label: 'شيك' },
  { value: 'other', label: 'أخرى' },
] as const

export const PURCHASE_STATUSES = [
  { value: 'received', label: 'مستلمة - إضافة للمخزون' },
  { value: 'pending', label: 'معلقة - لا تضف للمخزون' },
] as const

/** A stored payment method by the label its dialog offers; another value as it is, none as "—". */
export function methodLabel(options: ReadonlyArray<{ value: string; label: string }>, value: string | null): string {
  return options.find((o) => o.value === value)?.label ?? value ?? NONE
}

/** A project status's label on the list and the form; an unknown one is shown as it is. */
export function projectStatusLabel(status: string): string {
  return PROJECT_STATUS_LABELS[status] ?? status
}

/** A purchase's payment status, letter case ignored; an unknown one as it is, an empty one "—". */
export function purchasePaymentLabel(status: string | null | undefined): string {
  const key = String(status ?? '').trim().toLowerCase()
  if (key === 'paid') return 'مسدد'
  if (key === 'partial' || key === 'partially_paid') return 'جزئي'
  if (key === 'unpaid') return 'غير مسدد'
  return String(status ?? '').trim() || NONE
}

const moneyFormat = new Intl.NumberFormat('ar-SA', { minimumFractionDigits: 2, maximumFractionDigits: 2 })

/** An amount in the Arabic (Saudi Arabia) number format with two decimals and "ر.س". */
export function formatMoney(value: number): string {
  return `${moneyFormat.format(Number.isFinite(value) ? value : 0)} ${CURRENCY}`
}

const percentFormat = new Intl.NumberFormat('ar-SA', { style: 'percent', maximumFractionDigits: 1 })
const countFormat = new Intl.NumberFormat('ar-SA', { maximumFractionDigits: 0 })

/** A percentage (0..100 and beyond) with at most one decimal and the Arabic percent sign. */
export function formatPercent(value: number): string {
  return percentFormat.format((Number.isFinite(value) ? value : 0) / 100)
}

/** A count in Arabic digits, like the money beside it. */
export function formatCount(value: number): string {
  return countFormat.format(value)
}

/** A date as the project pages show it: the Arabic (Saudi Arabia) day, "—" when empty, a text that is no date as it is. */
export function formatProjectDate(value: string | null | undefined): string {
  return value ? formatDay(value, 'ar') : NONE
}
