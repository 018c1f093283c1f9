// How the back-office pages write money and dates: money with exactly 2 decimals, dates through
// the program's one date formatter. A plain year-month-day text (an expense or invoice date) is
// a calendar day, not a moment: it is shown as that day wherever the clock runs.
import { formatDateTime } from '../frame/i18n/dates'
import { finiteOr, roundMoney } from '../data/values'

/** Money with 2 decimals; a value that rounds to zero shows as 0.00, never -0.00. */
export function moneyText(value: unknown): string {
  const rounded = roundMoney(finiteOr(value, 0))
  return (rounded === 0 ? 0 : rounded).toFixed(2)
}

const PLAIN_DATE = /^\d{4}-\d{2}-\d{2}$/
const DATE_ONLY: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'numeric', day: 'numeric' }

/** A date (a plain day or a timestamp) as a local date, '—' when empty. */
export function dateText(value: unknown, language: string): string {
  if (value === null || value === undefined || value === '') return '—'
  const plain = typeof value === 'string' && PLAIN_DATE.test(value)
  return formatDateTime(value, language, plain ? { ...DATE_ONLY, timeZone: 'UTC' } : DATE_ONLY)
}

/** A moment as local date and time, '—' when empty; a plain day shows as its date. */
export function dateTimeText(value: unknown, language: string): string {
  if (typeof value === 'string' && PLAIN_DATE.test(value)) return dateText(value, language)
  if (value === null || value === undefined || value === '') return '—'
  return formatDateTime(value, language)
}
