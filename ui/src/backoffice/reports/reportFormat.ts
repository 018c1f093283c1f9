// The reports page's number and date forms: money with exactly 2 decimals and counts without,
// grouped the way the language writes them (ar-SA or en-US); days as short month and day.
// A month of days asks for hundreds of these at once, so each form is built once per language.
import { formatDateTime } from '../../frame/i18n/dates'

const numberLocale = (language: string) => (language === 'en' ? 'en-US' : 'ar-SA')
const moneyForms = new Map<string, Intl.NumberFormat>()
const countForms = new Map<string, Intl.NumberFormat>()
const dayTexts = new Map<string, string>()

function form(cache: Map<string, Intl.NumberFormat>, language: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const locale = numberLocale(language)
  let made = cache.get(locale)
  if (!made) {
    made = new Intl.NumberFormat(locale, options)
    cache.set(locale, made)
  }
  return made
}

export function moneyGrouped(value: number, language: string): string {
  return form(moneyForms, language, { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(value)
}

export function countText(value: number, language: string): string {
  return form(countForms, language, { maximumFractionDigits: 0 }).format(value)
}

/** A year-month-day as the short local date of that day ("Apr 5"). */
export function shortDay(day: string, language: string): string {
  const key = `${language}|${day}`
  let text = dayTexts.get(key)
  if (text === undefined) {
    const [y, m, d] = day.split('-').map(Number)
    text = formatDateTime(new Date(y, m - 1, d), language, { month: 'short', day: 'numeric' })
    dayTexts.set(key, text)
  }
  return text
}
