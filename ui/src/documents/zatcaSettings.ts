// The device's ZATCA settings, one app_settings row per field, read afresh at every use. They are
// written only from the replies of the environment and registration calls and by a reset, each
// change in one atomic batch so that a failed write leaves the previous record whole.
import { appSettingStatement, getAppSetting } from '../data/appSettings'
import { getDatabase } from '../data/database'
import { nowIso } from '../data/values'
import { writeAllOrNothing, type BatchStatement } from '../data/allOrNothing'
import type { ZatcaIdentity, ZatcaRegistrationReply, ZatcaSettings } from './zatcaTypes'

type SettingsField = keyof ZatcaSettings

/** The app_settings key of each field. */
export const ZATCA_SETTING_KEYS: Record<SettingsField, string> = {
  zatca_enabled: 'zatca_enabled',
  zatca_registered: 'zatca_registered',
  zatca_device_uuid: 'zatca_device_uuid',
  zatca_environment: 'zatca_environment',
  business_name: 'zatca_business_name',
  tax_number: 'zatca_tax_number',
  commercial_registration: 'zatca_commercial_registration',
  business_address: 'zatca_business_address',
  building_number: 'zatca_building_number',
  plot_identification: 'zatca_plot_identification',
  district: 'zatca_district',
  city: 'zatca_city',
  postal_code: 'zatca_postal_code',
  country: 'zatca_country',
}

export const ZATCA_IDENTITY_FIELDS: readonly (keyof ZatcaIdentity)[] = [
  'business_name',
  'tax_number',
  'commercial_registration',
  'business_address',
  'building_number',
  'plot_identification',
  'district',
  'city',
  'postal_code',
  'country',
]

// Kept from the stored record when a reply leaves them out.
const KEPT_WHEN_MISSING: readonly (keyof ZatcaIdentity)[] = [
  'commercial_registration',
  'business_address',
  'building_number',
  'plot_identification',
  'district',
  'city',
  'postal_code',
]

const DEFAULT_COUNTRY = 'SA'

/** How long one call to the maker's service may take before it counts as failed. */
export const ZATCA_TIMEOUT_SETTING = 'zatca_request_timeout_ms'
export const ZATCA_DEFAULT_TIMEOUT_MS = 30_000

const FLAG_FIELDS: readonly SettingsField[] = ['zatca_enabled', 'zatca_registered']

/** An identity with every field empty and the default country, for a new form. */
export function emptyZatcaIdentity(): ZatcaIdentity {
  const identity = Object.fromEntries(ZATCA_IDENTITY_FIELDS.map((f) => [f, ''])) as unknown as ZatcaIdentity
  identity.country = DEFAULT_COUNTRY
  return identity
}

function defaults(): ZatcaSettings {
  return {
    zatca_enabled: false,
    zatca_registered: false,
    zatca_device_uuid: '',
    zatca_environment: '',
    ...emptyZatcaIdentity(),
  }
}

type SettingRow = { key: string; value: string | null }

/** The read of loadZatcaSettings, for a batch (see zatcaSettingsOf). */
export function zatcaSettingsStatement(): BatchStatement {
  return { query: "SELECT key, value FROM app_settings WHERE key LIKE 'zatca\\_%' ESCAPE '\\'", values: [], rows: true }
}

/** SQL that holds while reporting is off, in the terms of zatcaSettingsOf ('1' turns a flag on). */
export const ZATCA_REPORTING_OFF = "NOT EXISTS (SELECT 1 FROM app_settings WHERE key = 'zatca_enabled' AND value = '1')"

/** The settings from the rows of zatcaSettingsStatement, each missing key read as its default. */
export function zatcaSettingsOf(rows: SettingRow[]): ZatcaSettings {
  const stored = new Map(rows.map((row) => [row.key, row.value]))
  const settings = defaults()
  for (const field of Object.keys(ZATCA_SETTING_KEYS) as SettingsField[]) {
    const value = stored.get(ZATCA_SETTING_KEYS[field])
    if (value === undefined || value === null) continue
    if (FLAG_FIELDS.includes(field)) (settings[field] as boolean) = String(value) === '1'
    else (settings[field] as string) = String(value)
  }
  return settings
}

/** The stored ZATCA settings, each missing key read as its default. Fails with the SQL error. */
export async function loadZatcaSettings(): Promise<ZatcaSettings> {
  const db = await getDatabase()
  const { query, values } = zatcaSettingsStatement()
  return zatcaSettingsOf(await db.select<SettingRow>(query, values))
}

/** The time-out of one call in milliseconds: the setting when it is a positive number. */
export async function zatcaRequestTimeoutMs(): Promise<number> {
  const value = Number(await getAppSetting(ZATCA_TIMEOUT_SETTING))
  return Number.isFinite(value) && value > 0 ? value : ZATCA_DEFAULT_TIMEOUT_MS
}

function presentText(value: unknown): string | null {
  if (value === undefined || value === null) return null
  const text = String(value)
  return text === '' ? null : text
}

function settingWrites(changes: Partial<ZatcaSettings>): BatchStatement[] {
  const at = nowIso()
  return (Object.entries(changes) as [SettingsField, string | boolean][]).map(([field, value]) =>
    appSettingStatement(ZATCA_SETTING_KEYS[field], typeof value === 'boolean' ? (value ? '1' : '0') : value, at),
  )
}

/**
 * Writes an environment or registration reply into the settings and answers the new record.
 * Only the boolean true registers the device; reporting follows the registration.
 */
export async function storeZatcaReply(reply: ZatcaRegistrationReply): Promise<ZatcaSettings> {
  const stored = await loadZatcaSettings()
  const registered = reply.zatca_registered === true
  const next: ZatcaSettings = {
    ...stored,
    business_name: presentText(reply.business_name) ?? '',
    tax_number: presentText(reply.tax_number) ?? '',
    country: presentText(reply.country) ?? (stored.country || DEFAULT_COUNTRY),
    zatca_registered: registered,
    zatca_enabled: registered,
    zatca_device_uuid: presentText(reply.zatca_device_uuid) ?? '',
    zatca_environment: presentText(reply.zatca_environment) ?? '',
  }
  for (const field of KEPT_WHEN_MISSING) next[field] = presentText(reply[field]) ?? stored[field]
  await writeAllOrNothing(settingWrites(next))
  return next
}

/** Undoes the stored registration; the identity and the environment stay. */
export async function clearZatcaRegistration(): Promise<void> {
  await writeAllOrNothing(settingWrites({ zatca_registered: false, zatca_enabled: false, zatca_device_uuid: '' }))
}
