// The single business_settings row (identity on receipts, VAT settings for the cart) and the
// default taxes row that follows its rate.
import { getDatabase } from './database'
import { nowIso, trimOrNull, textOrNull } from './values'
import { sqlStatement, writeAllOrNothing } from './allOrNothing'
import { writeAuditLog } from './auditLog'
import { VAT_TAX_NAME } from './schema/seeds'
import type { SqlValue } from './sqlTypes'

export interface BusinessSettings {
  id: number
  business_name: string | null
  tax_number: string | null
  commercial_registration: string | null
  phone: string | null
  email: string | null
  address: string | null
  city: string | null
  country: string
  currency: string
  vat_enabled: number
  default_tax_rate: number
  prices_include_tax: number
  invoice_footer: string | null
  created_at: string
  updated_at: string
}

export interface VatSettings {
  enabled: boolean
  rate: number
  prices_include_tax: boolean
  tax_number: string | null
}

export interface BusinessProfile {
  business_name: string
  tax_number: string | null
  commercial_registration: string | null
  phone: string | null
  email: string | null
  address: string | null
  city: string | null
  country: string
  currency: string
  vat_enabled: boolean
  default_tax_rate: number
  prices_include_tax: boolean
  invoice_footer: string | null
}

const TEXT_FIELDS = [
  'business_name',
  'tax_number',
  'commercial_registration',
  'phone',
  'email',
  'address',
  'city',
  'invoice_footer',
] as const

type TextField = (typeof TEXT_FIELDS)[number]

/** Any subset of the editable fields; a present field (null included) replaces the stored one. */
export type BusinessSettingsChanges = Partial<
  Record<TextField | 'country' | 'currency', unknown> &
    Record<'vat_enabled' | 'prices_include_tax' | 'default_tax_rate', unknown>
>

export const INVALID_TAX_RATE = 'نسبة الضريبة الافتراضية غير صحيحة'
const DEFAULT_BUSINESS_NAME = 'ZELVORA POS'

// Every column of row 1, in table order.
const COLUMNS = [
  'id',
  'business_name',
  'tax_number',
  'commercial_registration',
  'phone',
  'email',
  'address',
  'city',
  'country',
  'currency',
  'vat_enabled',
  'default_tax_rate',
  'prices_include_tax',
  'invoice_footer',
  'created_at',
  'updated_at',
] as const

function textOr(value: unknown, fallback: string): string {
  const text = value === null || value === undefined ? '' : String(value)
  return text.trim() === '' ? fallback : text
}

function numberOr(value: unknown, fallback: number): number {
  if (value === null || value === undefined || value === '') return fallback
  const n = Number(value)
  return Number.isFinite(n) ? n : fallback
}

/** Row 1 with its numbers as numbers and its code fields with their fallbacks. */
export function normalizeBusinessSettings(row: Record<string, unknown>): BusinessSettings {
  return {
    id: Number(row.id),
    business_name: textOrNull(row.business_name),
    tax_number: textOrNull(row.tax_number),
    commercial_registration: textOrNull(row.commercial_registration),
    phone: textOrNull(row.phone),
    email: textOrNull(row.email),
    address: textOrNull(row.address),
    city: textOrNull(row.city),
    country: textOr(row.country, 'SA'),
    currency: textOr(row.currency, 'SAR'),
    vat_enabled: numberOr(row.vat_enabled, 0),
    default_tax_rate: numberOr(row.default_tax_rate, 0),
    prices_include_tax: row.prices_include_tax === null || row.prices_include_tax === undefined
      ? 1
      : numberOr(row.prices_include_tax, 1),
    invoice_footer: textOrNull(row.invoice_footer),
    created_at: String(row.created_at ?? ''),
    updated_at: String(row.updated_at ?? ''),
  }
}

function defaultBusinessSettings(now: string): BusinessSettings {
  return {
    id: 1,
    business_name: null,
    tax_number: null,
    commercial_registration: null,
    phone: null,
    email: null,
    address: null,
    city: null,
    country: 'SA',
    currency: 'SAR',
    vat_enabled: 1,
    default_tax_rate: 15,
    prices_include_tax: 1,
    invoice_footer: null,
    created_at: now,
    updated_at: now,
  }
}

/** Inserts row 1 with the defaults unless it exists; answers the defaults (not re-read). */
export async function createDefaultBusinessSettings(): Promise<BusinessSettings> {
  const settings = defaultBusinessSettings(nowIso())
  const db = await getDatabase()
  await db.execute(
    `INSERT OR IGNORE INTO business_settings (${COLUMNS.join(', ')})
     VALUES (${COLUMNS.map(() => '?').join(', ')})`,
    COLUMNS.map((column) => settings[column]),
  )
  console.log('Default business settings created')
  return settings
}

/** Row 1, normalised; recreated with the defaults when it is missing. */
export async function getBusinessSettings(): Promise<BusinessSettings> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    `SELECT ${COLUMNS.join(', ')} FROM business_settings WHERE id = 1 LIMIT 1`,
    [],
  )
  return rows[0] ? normalizeBusinessSettings(rows[0]) : createDefaultBusinessSettings()
}

function isGiven(changes: BusinessSettingsChanges, field: keyof BusinessSettingsChanges): boolean {
  return Object.prototype.hasOwnProperty.call(changes, field) && changes[field] !== undefined
}

/** The new rate; fails with INVALID_TAX_RATE outside 0..100 or when it is no number. */
function rateOf(changes: BusinessSettingsChanges, current: number): number {
  if (!isGiven(changes, 'default_tax_rate')) return current
  const raw = changes.default_tax_rate
  const rate = raw === null || raw === '' ? 0 : Number(raw)
  if (!Number.isFinite(rate) || rate < 0 || rate > 100) throw new Error(INVALID_TAX_RATE)
  return rate
}

function mergeChanges(
  current: BusinessSettings,
  changes: BusinessSettingsChanges,
  rate: number,
  now: string,
): BusinessSettings {
  const next: BusinessSettings = { ...current, id: 1, default_tax_rate: rate, updated_at: now }
  for (const field of TEXT_FIELDS) {
    if (isGiven(changes, field)) next[field] = trimOrNull(changes[field])
  }
  if (isGiven(changes, 'country')) next.country = trimOrNull(changes.country) ?? 'SA'
  if (isGiven(changes, 'currency')) next.currency = trimOrNull(changes.currency) ?? 'SAR'
  if (isGiven(changes, 'vat_enabled')) next.vat_enabled = changes.vat_enabled ? 1 : 0
  if (isGiven(changes, 'prices_include_tax')) {
    next.prices_include_tax = changes.prices_include_tax ? 1 : 0
  }
  next.created_at = current.created_at
  return next
}

const UPDATED_COLUMNS = COLUMNS.filter((c) => c !== 'id' && c !== 'created_at')

function updateRowStatement(next: BusinessSettings) {
  return sqlStatement(
    `UPDATE business_settings SET ${UPDATED_COLUMNS.map((c) => `${c} = ?`).join(', ')} WHERE id = 1`,
    UPDATED_COLUMNS.map((c) => next[c] as SqlValue),
  )
}

// The default tax row follows the rate; when none is left, a new one takes the next free id.
// The guard sits outside the MAX subquery: an aggregate always yields a row.
function taxRowStatements(rate: number, now: string) {
  return [
    sqlStatement(
      `UPDATE taxes SET rate = ?, is_active = 1, updated_at = ?
       WHERE id = (SELECT id FROM taxes WHERE is_default = 1 ORDER BY id LIMIT 1)`,
      [rate, now],
    ),
    sqlStatement(
      `INSERT INTO taxes (id, name, rate, is_default, is_active, created_at, updated_at)
       SELECT next_id, ?, ?, 1, 1, ?, ? FROM (SELECT COALESCE(MAX(id), 0) + 1 AS next_id FROM taxes)
       WHERE NOT EXISTS (SELECT 1 FROM taxes WHERE is_default = 1)`,
      [VAT_TAX_NAME, rate, now, now],
    ),
  ]
}

function actingUser(userId: unknown): number | null {
  if (userId === null || userId === undefined || userId === '' || userId === 0) return null
  const n = Number(userId)
  return Number.isFinite(n) && n !== 0 ? n : null
}

/**
 * Validates and saves `changes` over row 1, keeping the default tax row in step when VAT is on;
 * row 1 and the tax row are written together or not at all, the audit row after them.
 * Fails with "نسبة الضريبة الافتراضية غير صحيحة" (nothing written) or with the SQL error.
 */
export async function updateBusinessSettings(
  changes: BusinessSettingsChanges,
  userId: number | string | null = null,
): Promise<BusinessSettings> {
  const current = await getBusinessSettings()
  const now = nowIso()
  const rate = rateOf(changes, current.default_tax_rate)
  const next = mergeChanges(current, changes, rate, now)

  const statements = [updateRowStatement(next)]
  if (next.vat_enabled === 1) statements.push(...taxRowStatements(rate, now))
  await writeAllOrNothing(statements)

  await writeAuditLog({
    user_id: actingUser(userId),
    action: 'update',
    entity_type: 'business_settings',
    entity_id: '1',
    old_values: current,
    new_values: next,
    description: 'تم تحديث إعدادات المنشأة',
  })
  console.log('Offline business settings updated:', next)
  return next
}

/** The VAT settings the cart totals use. */
export async function getVatSettings(): Promise<VatSettings> {
  const settings = await getBusinessSettings()
  return {
    enabled: settings.vat_enabled === 1,
    rate: numberOr(settings.default_tax_rate, 0),
    prices_include_tax: settings.prices_include_tax === 1,
    tax_number: settings.tax_number,
  }
}

/** The header of receipts and notes. */
export async function getBusinessProfile(): Promise<BusinessProfile> {
  const s = await getBusinessSettings()
  return {
    business_name: textOr(s.business_name, DEFAULT_BUSINESS_NAME),
    tax_number: s.tax_number,
    commercial_registration: s.commercial_registration,
    phone: s.phone,
    email: s.email,
    address: s.address,
    city: s.city,
    country: textOr(s.country, 'SA'),
    currency: textOr(s.currency, 'SAR'),
    vat_enabled: s.vat_enabled === 1,
    default_tax_rate: numberOr(s.default_tax_rate, 0),
    prices_include_tax: s.prices_include_tax === 1,
    invoice_footer: s.invoice_footer,
  }
}
