// The pure rules of the ZATCA settings section: the environment shown for a stored value, the
// registration form preset from the settings, and when a registration may start.
import { ZATCA_IDENTITY_FIELDS } from '../zatcaSettings'
import type { ZatcaEnvironment, ZatcaIdentity, ZatcaRegistrationInput, ZatcaSettings } from '../zatcaTypes'

/** The choice preset from the stored environment: anything unknown shows sandbox. */
export function presetEnvironment(stored: string): ZatcaEnvironment {
  const value = stored.trim().toLowerCase()
  return value === 'production' || value === 'simulation' ? value : 'sandbox'
}

export function identityForm(settings: ZatcaSettings): ZatcaIdentity {
  const form = {} as ZatcaIdentity
  for (const field of ZATCA_IDENTITY_FIELDS) form[field] = settings[field]
  form.country = settings.country || 'SA'
  return form
}

// Every field but the country must be filled in, and the OTP too.
const REQUIRED_FIELDS = ZATCA_IDENTITY_FIELDS.filter((field) => field !== 'country')

export function isRegistrationComplete(form: ZatcaIdentity, otp: string): boolean {
  return otp.trim() !== '' && REQUIRED_FIELDS.every((field) => form[field].trim() !== '')
}

/** What the registration call receives: every field trimmed. */
export function registrationInput(form: ZatcaIdentity, otp: string): ZatcaRegistrationInput {
  const input = { otp: otp.trim() } as ZatcaRegistrationInput
  for (const field of ZATCA_IDENTITY_FIELDS) input[field] = form[field].trim()
  return input
}

/** The identity fields in the order the form shows them, with their catalogue keys. */
export const IDENTITY_FIELD_LABELS: ReadonlyArray<{ field: keyof ZatcaIdentity; label: string; numeric: boolean }> = [
  { field: 'business_name', label: 'zatca.businessName', numeric: false },
  { field: 'tax_number', label: 'zatca.taxNumber', numeric: true },
  { field: 'commercial_registration', label: 'zatca.commercialRegistration', numeric: false },
  { field: 'business_address', label: 'zatca.businessAddress', numeric: false },
  { field: 'building_number', label: 'zatca.buildingNumber', numeric: true },
  { field: 'plot_identification', label: 'zatca.plotIdentification', numeric: false },
  { field: 'district', label: 'zatca.district', numeric: false },
  { field: 'city', label: 'zatca.city', numeric: false },
  { field: 'postal_code', label: 'zatca.postalCode', numeric: true },
]
