// Dates as the program shows them, on pages, in dialogs and on receipts: one helper, so every
// date reads the same. Arabic is pinned to the Gregorian calendar (its digits stay Arabic):
// WebKitGTK's "ar-SA" defaults to the Hijri calendar, while the engine the program was made for
// shows Gregorian dates there. Pure: it reads no language state, the caller passes it.

export const DATE_LOCALE_TAGS = { ar: 'ar-SA-u-ca-gregory', en: 'en-US' } as const

/** The formatting locale of a UI language; anything but "en" is Arabic. */
export function dateLocaleTag(language: string): string {
  return language === 'en' ? DATE_LOCALE_TAGS.en : DATE_LOCALE_TAGS.ar
}

/**
 * A moment (ISO text, epoch milliseconds or a Date) in `language`: '' for an empty value, the
 * value's own text when it is no date, else the engine's date and time (or `options`).
 */
export function formatDateTime(value: unknown, language: string, options?: Intl.DateTimeFormatOptions): string {
  if (value === null || value === undefined || value === '') return ''
  const moment = value instanceof Date ? value : new Date(typeof value === 'number' ? value : String(value))
  if (Number.isNaN(moment.getTime())) return String(value)
  return moment.toLocaleString(dateLocaleTag(language), options)
}

const PLAIN_DAY = /^(\d{4})-(\d{2})-(\d{2})$/

/**
 * A calendar day (day, month and year) in `language`. A plain "YYYY-MM-DD" text is that very day
 * wherever the program runs, not UTC midnight moved into the local zone; anything else is taken
 * as formatDateTime takes it.
 */
export function formatDay(value: unknown, language: string): string {
  const options: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'numeric', day: 'numeric' }
  const plain = typeof value === 'string' ? PLAIN_DAY.exec(value.trim()) : null
  if (!plain) return formatDateTime(value, language, options)
  return formatDateTime(new Date(Number(plain[1]), Number(plain[2]) - 1, Number(plain[3])), language, options)
}
