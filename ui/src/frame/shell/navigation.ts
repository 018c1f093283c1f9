// The sidebar's entries in display order. `labelKey` is a catalogue key; the two entries with
// fixed labels carry them per language instead.
import type { Component } from 'vue'
import {
  Boxes,
  Building2,
  ChefHat,
  Clock,
  DatabaseBackup,
  FilePlus,
  HandCoins,
  Package,
  PhoneCall,
  Receipt,
  RotateCcw,
  Settings,
  ShoppingBag,
  ShoppingCart,
  SlidersHorizontal,
  TrendingUp,
  Truck,
  UserCog,
  Users,
  WalletCards,
} from 'lucide-vue-next'
import type { AppLocale } from '../i18n/appI18n'

export type NavGroup = 'main' | 'administration'

export interface NavEntry {
  key: string
  labelKey?: string
  fixedLabel?: Record<AppLocale, string>
  icon: Component
  adminOnly: boolean
  group: NavGroup
}

export const NAV_ENTRIES: readonly NavEntry[] = [
  { key: 'pos', labelKey: 'sidebar.pos', icon: ShoppingCart, adminOnly: false, group: 'main' },
  { key: 'sales', labelKey: 'sidebar.sales', icon: Receipt, adminOnly: false, group: 'main' },
  { key: 'products', labelKey: 'sidebar.products', icon: Package, adminOnly: false, group: 'main' },
  { key: 'returns', labelKey: 'sidebar.returns', icon: RotateCcw, adminOnly: false, group: 'main' },
  { key: 'debit-notes', labelKey: 'sidebar.debitNotes', icon: FilePlus, adminOnly: true, group: 'main' },
  { key: 'purchases', labelKey: 'sidebar.purchases', icon: ShoppingBag, adminOnly: true, group: 'main' },
  { key: 'debts', labelKey: 'sidebar.debts', icon: HandCoins, adminOnly: true, group: 'main' },
  { key: 'expenses', labelKey: 'sidebar.expenses', icon: WalletCards, adminOnly: true, group: 'main' },
  { key: 'suppliers', labelKey: 'sidebar.suppliers', icon: Truck, adminOnly: true, group: 'main' },
  { key: 'inventory', labelKey: 'sidebar.inventory', icon: Boxes, adminOnly: false, group: 'main' },
  { key: 'shifts', labelKey: 'sidebar.shifts', icon: Clock, adminOnly: false, group: 'main' },
  { key: 'customers', labelKey: 'sidebar.customers', icon: Users, adminOnly: false, group: 'main' },
  { key: 'reports', labelKey: 'sidebar.reports', icon: TrendingUp, adminOnly: true, group: 'main' },
  { key: 'projects', fixedLabel: { ar: 'المشاريع', en: 'Projects' }, icon: Building2, adminOnly: true, group: 'main' },
  { key: 'kitchen', labelKey: 'sidebar.kitchen', icon: ChefHat, adminOnly: false, group: 'main' },
  {
    key: 'kitchen-settings',
    labelKey: 'sidebar.kitchenSettings',
    icon: SlidersHorizontal,
    adminOnly: true,
    group: 'administration',
  },
  {
    key: 'softphone-settings',
    fixedLabel: { ar: 'إعدادات الاتصالات', en: 'إعدادات الاتصالات' },
    icon: PhoneCall,
    adminOnly: true,
    group: 'administration',
  },
  { key: 'settings', labelKey: 'sidebar.settings', icon: Settings, adminOnly: true, group: 'administration' },
  { key: 'backup', labelKey: 'sidebar.backup', icon: DatabaseBackup, adminOnly: true, group: 'administration' },
  { key: 'users', labelKey: 'sidebar.users', icon: UserCog, adminOnly: true, group: 'main' },
]

/** The entry's label in `locale`, through `t` for catalogue labels. */
export function navLabel(entry: NavEntry, locale: AppLocale, t: (key: string) => string): string {
  if (entry.fixedLabel) return entry.fixedLabel[locale]
  return t(entry.labelKey ?? entry.key)
}

/** The entries a role may open; no role counts as not an administrator. */
export function visibleEntries(role: string | null): NavEntry[] {
  return NAV_ENTRIES.filter((entry) => !entry.adminOnly || role === 'admin')
}
