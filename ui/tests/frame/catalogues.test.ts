import { afterEach, describe, expect, it, vi } from 'vitest'
import type { Messages } from '../../src/frame/i18n/catalogues'
import { arMessages } from '../../src/frame/i18n/arMessages'
import { enMessages } from '../../src/frame/i18n/enMessages'

function flatten(messages: Messages, prefix = ''): Map<string, string> {
  const out = new Map<string, string>()
  for (const [key, value] of Object.entries(messages)) {
    const path = prefix ? `${prefix}.${key}` : key
    if (typeof value === 'string') out.set(path, value)
    else for (const [k, v] of flatten(value, path)) out.set(k, v)
  }
  return out
}

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort()

describe('message catalogues', () => {
  const ar = flatten(arMessages)
  const en = flatten(enMessages)

  it('hold the same keys in both languages', () => {
    expect([...ar.keys()].filter((k) => !en.has(k))).toEqual([])
    expect([...en.keys()].filter((k) => !ar.has(k))).toEqual([])
  })

  it('use the same placeholders in both languages', () => {
    const differing = [...ar.entries()]
      .filter(([key, text]) => en.has(key) && placeholders(text).join() !== placeholders(en.get(key)!).join())
      .map(([key]) => key)
    expect(differing).toEqual([])
  })

  it('have no empty text', () => {
    const empty = [...ar, ...en].filter(([, text]) => text.trim() === '').map(([key]) => key)
    expect(empty).toEqual([])
  })

  it.each([
    ['sidebar', 28],
    ['appShell', 9],
    ['setup', 25],
    ['users', 57],
    ['settings', 26],
    // The sign-in page's own 27 and the labels of the reset dialog's authorising fields.
    ['login', 30],
  ])('namespace %s holds %i keys', (namespace, count) => {
    expect([...ar.keys()].filter((k) => k.startsWith(namespace + '.'))).toHaveLength(count)
  })
})

describe('language switch', () => {
  afterEach(() => {
    localStorage.clear()
    vi.resetModules()
  })

  async function freshModule(saved: string | null) {
    vi.resetModules()
    localStorage.clear()
    if (saved !== null) localStorage.setItem('zelvora_locale', saved)
    return import('../../src/frame/i18n/appI18n')
  }

  it.each([
    [null, 'ar', 'rtl'],
    ['', 'ar', 'rtl'],
    ['EN', 'ar', 'rtl'],
    ['fr', 'ar', 'rtl'],
    ['en', 'en', 'ltr'],
  ])('saved %j starts in %s (%s) and stores it', async (saved, locale, dir) => {
    const i18n = await freshModule(saved)
    expect(i18n.currentLocale()).toBe(locale)
    expect(localStorage.getItem('zelvora_locale')).toBe(locale)
    expect(document.documentElement.getAttribute('lang')).toBe(locale)
    expect(document.documentElement.getAttribute('dir')).toBe(dir)
  })

  it('starts with only its own language loaded and switches once the other arrives, all at once', async () => {
    const i18n = await freshModule(null)
    await i18n.startingCatalogue
    expect(i18n.translate('sidebar.logout')).toBe('تسجيل الخروج')
    const switching = i18n.setAppLocale('en')
    // Until the English catalogue is in, the page stays wholly Arabic.
    expect(i18n.currentLocale()).toBe('ar')
    expect(document.documentElement.getAttribute('dir')).toBe('rtl')
    await switching
    expect(i18n.translate('sidebar.logout')).toBe('Sign Out')
    expect(document.documentElement.getAttribute('dir')).toBe('ltr')
    expect(localStorage.getItem('zelvora_locale')).toBe('en')
    // Loaded now: the way back is immediate.
    void i18n.setAppLocale('ar')
    expect(i18n.translate('sidebar.logout')).toBe('تسجيل الخروج')
    expect(document.documentElement.getAttribute('dir')).toBe('rtl')
  })

  it('keeps the last language asked for when an earlier switch loads later', async () => {
    const i18n = await freshModule(null)
    await i18n.startingCatalogue
    const toEnglish = i18n.setAppLocale('en')
    await i18n.setAppLocale('ar')
    await toEnglish
    expect(i18n.currentLocale()).toBe('ar')
    expect(i18n.translate('sidebar.logout')).toBe('تسجيل الخروج')
    expect(localStorage.getItem('zelvora_locale')).toBe('ar')
  })

  it('loads a saved English start in English', async () => {
    const i18n = await freshModule('en')
    await i18n.startingCatalogue
    expect(i18n.translate('sidebar.logout')).toBe('Sign Out')
  })

  it('fills named placeholders and leaves other characters alone', async () => {
    const i18n = await freshModule('en')
    i18n.appI18n.global.mergeLocaleMessage('en', { probe: { text: '{p1} h {p2} min | a@b.sa {other}' } })
    expect(i18n.translate('probe.text', { p1: 5, p2: 7 })).toBe('5 h 7 min | a@b.sa {other}')
  })

  it('falls back to Arabic, then to the key itself', async () => {
    const i18n = await freshModule('en')
    i18n.appI18n.global.mergeLocaleMessage('ar', { probe: { onlyArabic: 'عربي فقط' } })
    expect(i18n.translate('probe.onlyArabic')).toBe('عربي فقط')
    expect(i18n.translate('probe.nowhere')).toBe('probe.nowhere')
  })
})
