// The reports page's number and date forms: money with exactly 2 decimals and counts without,
// grouped the way the language writes them (ar-SA or en-US); days as short month and day.
import { formatDateTime } from '../../frame/i18n/dates'

const numberLocale = (language: string) => (language === 'en' ? 'en-US' : 'ar-SA')

export function moneyGrouped(value: number, language: string): string {
  return new Intl.NumberFormat(numberLocale(language), { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(value)
}

export function countText(value: number, language: string): string {
  return new Intl.NumberFormat(numberLocale(language), { maximumFractionDigits: 0 }).format(value)
}

/** A year-month-day as the short local date of that day ("Apr 5"). */
export function shortDay(day: string, language: string): string {
  const [y, m, d] = day.split('-').map(Number)
  return formatDateTime(new Date(y, m - 1, d), language, { month: 'short', day: 'numeric' })
}
