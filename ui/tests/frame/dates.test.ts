// West of Greenwich, so a day read as UTC midnight would show the day before.
process.env.TZ = 'America/New_York'

import { describe, expect, it } from 'vitest'
import { formatDateTime, formatDay } from '../../src/frame/i18n/dates'

// The engine's exact wording differs between engines; these pin what must hold everywhere.
const ARABIC_DIGITS = /[٠-٩]/
const WESTERN_DIGITS = /[0-9]/

describe('date formatting', () => {
  it('writes Arabic dates in the Gregorian calendar with Arabic digits', () => {
    const text = formatDateTime('2026-12-31T09:05:00Z', 'ar', { year: 'numeric', month: '2-digit', timeZone: 'UTC' })
    expect(text).toMatch(ARABIC_DIGITS)
    expect(text).not.toMatch(WESTERN_DIGITS)
    expect(text).toContain('٢٠٢٦')
    expect(text).toContain('١٢')
    expect(text).not.toContain('هـ')
  })

  it('writes English dates in en-US', () => {
    expect(formatDateTime('2026-12-31T09:05:00Z', 'en', { year: 'numeric', month: 'numeric', day: 'numeric', timeZone: 'UTC' })).toMatch(/^12.31.2026$/)
  })

  it.each([
    ['', ''],
    [null, ''],
    [undefined, ''],
    ['not a date', 'not a date'],
  ])('leaves %j as %j', (value, text) => {
    expect(formatDateTime(value, 'ar')).toBe(text)
  })

  it('shows a plain day as that day in any time zone, and a moment as its local day', () => {
    expect(formatDay('2026-03-01', 'en')).toBe('3/1/2026')
    expect(formatDay('2026-03-01T02:00:00Z', 'en')).toBe('2/28/2026')
    expect(formatDay('2026-03-01', 'ar')).toContain('٢٠٢٦')
    expect([formatDay('', 'ar'), formatDay('قريبًا', 'ar')]).toEqual(['', 'قريبًا'])
  })
})
