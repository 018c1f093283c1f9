// The sidebar's entries: the registry's pages that have one, in registry order.
import type { Component } from 'vue'
import type { AppLocale } from '../i18n/appI18n'
import { PAGES, type NavGroup } from './pageRegistry'
import { NAV_ICONS } from './navIcons'

export interface NavEntry {
  key: string
  labelKey?: string
  fixedLabel?: Record<AppLocale, string>
  icon: Component
  adminOnly: boolean
  group: NavGroup
}

export const NAV_ENTRIES: readonly NavEntry[] = PAGES.flatMap((page) =>
  page.nav ? [{ key: page.key, adminOnly: page.adminOnly, ...page.nav, icon: NAV_ICONS[page.nav.icon] }] : [],
)

/** The entry's label in `locale`, through `t` for catalogue labels. */
export function navLabel(entry: NavEntry, locale: AppLocale, t: (key: string) => string): string {
  if (entry.fixedLabel) return entry.fixedLabel[locale]
  return t(entry.labelKey ?? entry.key)
}

/** The entries a role may open; no role counts as not an administrator. */
export function visibleEntries(role: string | null): NavEntry[] {
  return NAV_ENTRIES.filter((entry) => !entry.adminOnly || role === 'admin')
}
