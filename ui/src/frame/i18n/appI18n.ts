// The one language switch of the page: both catalogues, the current language, and the
// document's lang/dir. Loading this module already applies the saved language, so the page
// turns right-to-left or left-to-right before anything is mounted.
import { createI18n, type MessageCompiler, type MessageContext } from 'vue-i18n'
import { arMessages, enMessages } from './catalogues'

export type AppLocale = 'ar' | 'en'

export const LOCALE_STORAGE_KEY = 'zelvora_locale'

const PLACEHOLDER = /\{(\w+)\}/g

// Our texts are plain: only {name} placeholders. vue-i18n's own syntax would read "@" and "|"
// in ordinary texts (an e-mail, a separator) as links and plural forms.
const plainTextCompiler: MessageCompiler = (message) => {
  const text = typeof message === 'string' ? message : ''
  return (ctx: MessageContext) =>
    text.replace(PLACEHOLDER, (whole, name: string) => {
      const value = ctx.named(name)
      return value === undefined || value === null ? whole : String(value)
    })
}

function readSavedLocale(): AppLocale {
  try {
    return globalThis.localStorage?.getItem(LOCALE_STORAGE_KEY) === 'en' ? 'en' : 'ar'
  } catch {
    return 'ar'
  }
}

export const appI18n = createI18n({
  legacy: false,
  globalInjection: true,
  locale: readSavedLocale(),
  fallbackLocale: 'ar',
  messages: { ar: arMessages, en: enMessages },
  messageCompiler: plainTextCompiler,
  missingWarn: false,
  fallbackWarn: false,
})

export function currentLocale(): AppLocale {
  return appI18n.global.locale.value === 'en' ? 'en' : 'ar'
}

export function textDirection(locale: AppLocale = currentLocale()): 'rtl' | 'ltr' {
  return locale === 'ar' ? 'rtl' : 'ltr'
}

/** Switches the whole page to `locale` and remembers it for the next start. */
export function setAppLocale(locale: AppLocale): void {
  appI18n.global.locale.value = locale
  try {
    globalThis.localStorage?.setItem(LOCALE_STORAGE_KEY, locale)
  } catch {
    // A page without storage still switches; the choice is only not remembered.
  }
  const root = globalThis.document?.documentElement
  if (root) {
    root.setAttribute('lang', locale)
    root.setAttribute('dir', textDirection(locale))
  }
}

/** Translates outside components (services, tests): same rules as `t` in a template. */
export function translate(key: string, values?: Record<string, unknown>): string {
  return values ? appI18n.global.t(key, values) : appI18n.global.t(key)
}

setAppLocale(currentLocale())
