// The settings page's form over business_settings row 1: its starting values and how a stored
// row fills it.
import type { BusinessSettings } from '../businessSettings'

export interface SettingsForm {
  business_name: string
  tax_number: string
  commercial_registration: string
  phone: string
  email: string
  address: string
  city: string
  country: string
  currency: string
  vat_enabled: boolean
  default_tax_rate: number
  prices_include_tax: boolean
  invoice_footer: string
}

export function initialSettingsForm(): SettingsForm {
  return {
    business_name: '',
    tax_number: '',
    commercial_registration: '',
    phone: '',
    email: '',
    address: '',
    city: '',
    country: 'SA',
    currency: 'SAR',
    vat_enabled: true,
    default_tax_rate: 15,
    prices_include_tax: true,
    invoice_footer: '',
  }
}

/** The form for a stored row: empty texts for nulls, the code fallbacks, flags as booleans. */
export function settingsFormOf(stored: BusinessSettings): SettingsForm {
  const rate = Number(stored.default_tax_rate)
  return {
    business_name: stored.business_name ?? '',
    tax_number: stored.tax_number ?? '',
    commercial_registration: stored.commercial_registration ?? '',
    phone: stored.phone ?? '',
    email: stored.email ?? '',
    address: stored.address ?? '',
    city: stored.city ?? '',
    country: stored.country || 'SA',
    currency: stored.currency || 'SAR',
    vat_enabled: Number(stored.vat_enabled) !== 0,
    default_tax_rate: Number.isFinite(rate) ? rate : 0,
    prices_include_tax: Number(stored.prices_include_tax) === 1,
    invoice_footer: stored.invoice_footer ?? '',
  }
}

/** An emptied number field reads as 0. */
export function rateOfField(value: unknown): number {
  if (value === '' || value === null || value === undefined) return 0
  const n = Number(value)
  return Number.isFinite(n) ? n : 0
}
