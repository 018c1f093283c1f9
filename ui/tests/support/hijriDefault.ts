// Makes this engine behave like WebKitGTK, whose ICU gives a bare "ar-SA" (or "ar") the Hijri
// calendar. A date formatted without pinning the calendar then shows "هـ", as in the window.
import { vi } from 'vitest'

const HIJRI = 'ar-SA-u-ca-islamic-umalqura'

function likeWebKit(locales: Intl.LocalesArgument): Intl.LocalesArgument {
  const tag = Array.isArray(locales) ? locales[0] : locales
  return tag === 'ar-SA' || tag === 'ar' ? HIJRI : locales
}

/** Until `vi.restoreAllMocks()`: bare Arabic locales format in the Hijri calendar. */
export function useHijriArabicDefault(): void {
  for (const method of ['toLocaleString', 'toLocaleDateString', 'toLocaleTimeString'] as const) {
    const original = Date.prototype[method]
    vi.spyOn(Date.prototype, method).mockImplementation(function (this: Date, locales, options) {
      return original.call(this, likeWebKit(locales), options)
    })
  }
  const Original = Intl.DateTimeFormat
  vi.spyOn(Intl, 'DateTimeFormat').mockImplementation(
    (locales?: Intl.LocalesArgument, options?: Intl.DateTimeFormatOptions) => new Original(likeWebKit(locales), options),
  )
}
