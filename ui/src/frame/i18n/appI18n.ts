// The one language switch of the page: the catalogues, the current language, and the
// document's lang/dir. Loading this module already applies the saved language, so the page
// turns right-to-left or left-to-right before anything is mounted, and starts loading that
// language's catalogue; the other one loads once the page has painted, or on the first switch.
import { createI18n, type MessageCompiler, type MessageContext } from 'vue-i18n'
import type { Messages } from './catalogues'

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

// The language asked for last: a switch whose catalogue arrives after a later one does not win.
let wanted: AppLocale = readSavedLocale()

export const appI18n = createI18n({
  legacy: false,
  globalInjection: true,
  locale: wanted,
  fallbackLocale: 'ar',
  messages: { ar: {}, en: {} },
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

const loaded = new Set<AppLocale>()
const loading = new Map<AppLocale, Promise<void>>()

function importMessages(locale: AppLocale): Promise<Messages> {
  return locale === 'en'
    ? import('./enMessages').then((m) => m.enMessages)
    : import('./arMessages').then((m) => m.arMessages)
}

/** Loads a language's catalogue once; a failed load is tried again at the next call. */
export function loadCatalogue(locale: AppLocale): Promise<void> {
  if (loaded.has(locale)) return Promise.resolve()
  let pending = loading.get(locale)
  if (!pending) {
    pending = importMessages(locale).then(
      (messages) => {
        // Merged, so texts added before it arrived stay; into an empty language it is simply set,
        // which spares the start a deep copy of the whole catalogue.
        const before = appI18n.global.getLocaleMessage(locale)
        if (Object.keys(before).length === 0) appI18n.global.setLocaleMessage(locale, messages)
        else appI18n.global.mergeLocaleMessage(locale, messages)
        loaded.add(locale)
        loading.delete(locale)
      },
      (error: unknown) => {
        loading.delete(locale)
        throw error
      },
    )
    loading.set(locale, pending)
  }
  return pending
}

function applyLocale(locale: AppLocale): void {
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

/**
 * Switches the whole page to `locale` and remembers it for the next start. With its catalogue
 * loaded (always, once the page has painted) it switches at once; otherwise texts, direction and
 * storage switch together when the catalogue arrives, unless another switch came meanwhile.
 */
export function setAppLocale(locale: AppLocale): Promise<void> {
  wanted = locale
  if (loaded.has(locale)) {
    applyLocale(locale)
    return Promise.resolve()
  }
  return loadCatalogue(locale).then(() => {
    if (wanted === locale) applyLocale(locale)
  })
}

/** Loads the language not shown, so that a later switch is instant. */
export function loadOtherCatalogue(): Promise<void> {
  return loadCatalogue(currentLocale() === 'ar' ? 'en' : 'ar')
}

/** Translates outside components (services, tests): same rules as `t` in a template. */
export function translate(key: string, values?: Record<string, unknown>): string {
  return values ? appI18n.global.t(key, values) : appI18n.global.t(key)
}

applyLocale(wanted)
/** The starting language's catalogue: the application is created once it is in. */
export const startingCatalogue: Promise<void> = loadCatalogue(wanted)
startingCatalogue.catch(() => {}) // awaited by the start, which reports its failure
