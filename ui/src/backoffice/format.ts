// How the back-office pages write money and dates: money with exactly 2 decimals, dates through
// the program's one date formatter (a plain year-month-day text stays that calendar day).
import { formatDateTime, formatDay } from '../frame/i18n/dates'
import { finiteOr, roundMoney } from '../data/values'

/** Money with 2 decimals; a value that rounds to zero shows as 0.00, never -0.00. */
export function moneyText(value: unknown): string {
  const rounded = roundMoney(finiteOr(value, 0))
  return (rounded === 0 ? 0 : rounded).toFixed(2)
}

const PLAIN_DATE = /^\d{4}-\d{2}-\d{2}$/
const isEmpty = (value: unknown) => value === null || value === undefined || value === ''

/** A date (a plain day or a timestamp) as a local date, '—' when empty. */
export function dateText(value: unknown, language: string): string {
  return isEmpty(value) ? '—' : formatDay(value, language)
}

/** A moment as local date and time, '—' when empty; a plain day shows as its date. */
export function dateTimeText(value: unknown, language: string): string {
  if (isEmpty(value)) return '—'
  return typeof value === 'string' && PLAIN_DATE.test(value) ? formatDay(value, language) : formatDateTime(value, language)
}
