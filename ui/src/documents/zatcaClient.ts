// The four calls of the maker's ZATCA service: choosing the environment, registering the device
// with an OTP, undoing the registration, and reporting one document. The OTP goes into the
// request body only: it is never stored, logged or returned.
import { asRecord } from '../data/values'
import { postToZatca, type ZatcaCallTexts } from './zatcaRequest'
import { clearZatcaRegistration, loadZatcaSettings, storeZatcaReply } from './zatcaSettings'
import {
  ZATCA_ENVIRONMENTS,
  type ZatcaEnvironment,
  type ZatcaInvoice,
  type ZatcaInvoiceRequest,
  type ZatcaInvoiceResult,
  type ZatcaRegistrationInput,
  type ZatcaRegistrationReply,
} from './zatcaTypes'

export const ZATCA_PATHS = {
  environment: '/api/offline/zatca/environment',
  register: '/api/zatca/offline/register-device',
  reset: '/api/zatca/offline/reset-registration',
  invoice: '/api/zatca/offline/invoice/process',
} as const

export const ZATCA_TEXTS = {
  environment: {
    connectivity: 'تغيير بيئة ZATCA يحتاج إلى اتصال بالإنترنت.',
    failure: 'تعذر تحديث بيئة ZATCA',
  },
  register: {
    connectivity: 'تسجيل جهاز ZATCA يحتاج إلى اتصال بالإنترنت.',
    failure: 'تعذر تسجيل جهاز ZATCA',
  },
  reset: {
    connectivity: 'إعادة إعداد ZATCA تحتاج إلى اتصال بالإنترنت.',
    failure: 'تعذر إعادة إعداد ZATCA',
  },
  invoice: {
    connectivity: 'إرسال الفاتورة إلى ZATCA Phase 2 يحتاج إلى اتصال بالإنترنت.',
    failure: 'فشل إرسال الفاتورة إلى ZATCA',
  },
} as const satisfies Record<string, ZatcaCallTexts>

export const INVALID_ENVIRONMENT = 'بيئة ZATCA غير صحيحة'
export const OTP_REQUIRED = 'أدخل رمز OTP'
export const BAD_ENVIRONMENT_DATA = 'بيانات ZATCA القادمة من السيرفر غير صحيحة'
export const BAD_REGISTRATION_DATA = 'بيانات تسجيل ZATCA القادمة من السيرفر غير صحيحة'
export const INVOICE_REFERENCE_REQUIRED = 'رقم الفاتورة مطلوب'
export const INVOICE_WITHOUT_ITEMS = 'الفاتورة لا تحتوي على منتجات'
export const NO_INVOICE_DATA = 'السيرفر لم يُرجع بيانات ZATCA'

function replyData(data: unknown, missingText: string): Record<string, unknown> {
  const record = asRecord(data)
  if (!record) throw new Error(missingText)
  return record
}

/**
 * Chooses the environment at the maker's service and stores its reply. Fails with
 * INVALID_ENVIRONMENT before any request, a reply failure, or BAD_ENVIRONMENT_DATA.
 */
export async function setZatcaEnvironment(environment: unknown): Promise<ZatcaRegistrationReply> {
  const chosen = String(environment ?? '').trim().toLowerCase()
  if (!ZATCA_ENVIRONMENTS.includes(chosen as ZatcaEnvironment)) throw new Error(INVALID_ENVIRONMENT)
  const reply = await postToZatca(ZATCA_PATHS.environment, { environment: chosen }, ZATCA_TEXTS.environment)
  const data = replyData(reply.data, BAD_ENVIRONMENT_DATA)
  await storeZatcaReply(data)
  return data
}

/**
 * Registers the device with the OTP from the Fatoora portal and stores the reply. Fails with
 * OTP_REQUIRED before any request, a reply failure, or BAD_REGISTRATION_DATA.
 */
export async function registerZatcaDevice(input: ZatcaRegistrationInput): Promise<ZatcaRegistrationReply> {
  const otp = String(input.otp ?? '').trim()
  if (otp === '') throw new Error(OTP_REQUIRED)
  const body = {
    otp,
    business_name: input.business_name,
    tax_number: input.tax_number,
    commercial_registration: input.commercial_registration,
    business_address: input.business_address,
    building_number: input.building_number,
    plot_identification: input.plot_identification,
    district: input.district,
    city: input.city,
    postal_code: input.postal_code,
    country: input.country || 'SA',
  }
  const reply = await postToZatca(ZATCA_PATHS.register, body, ZATCA_TEXTS.register)
  const data = replyData(reply.data, BAD_REGISTRATION_DATA)
  await storeZatcaReply(data)
  return data
}

/** Undoes the device's registration at the service, then here. Fails with a reply failure. */
export async function resetZatcaRegistration(): Promise<void> {
  await postToZatca(ZATCA_PATHS.reset, { confirm: true }, ZATCA_TEXTS.reset)
  await clearZatcaRegistration()
}

function textOrNull(value: unknown): string | null {
  return value === undefined || value === null || value === '' ? null : String(value)
}

function counterOrNull(value: unknown): number | string | null {
  if (value === undefined || value === null || value === '') return null
  return typeof value === 'number' ? value : String(value)
}

/**
 * Reports one document and answers what the service gave back; whether it counts as reported is
 * the caller's decision (isZatcaAccepted). Fails with INVOICE_REFERENCE_REQUIRED or
 * INVOICE_WITHOUT_ITEMS before any request, a reply failure, or NO_INVOICE_DATA.
 */
export async function submitInvoiceToZatca(invoice: ZatcaInvoice): Promise<ZatcaInvoiceResult> {
  if (String(invoice.reference_no ?? '').trim() === '') throw new Error(INVOICE_REFERENCE_REQUIRED)
  if (!Array.isArray(invoice.items) || invoice.items.length === 0) throw new Error(INVOICE_WITHOUT_ITEMS)
  const settings = await loadZatcaSettings()
  const deviceUuid = settings.zatca_device_uuid || null
  const request: ZatcaInvoiceRequest = { device_uuid: deviceUuid, invoice }
  const reply = await postToZatca(ZATCA_PATHS.invoice, { ...request }, ZATCA_TEXTS.invoice)
  const data = replyData(reply.data, NO_INVOICE_DATA)
  return {
    reference_no: textOrNull(data.reference_no) ?? invoice.reference_no,
    device_uuid: textOrNull(data.device_uuid) ?? deviceUuid,
    zatca_response: textOrNull(data.zatca_response),
    qr_code: textOrNull(data.qr_code),
    invoice_hash: textOrNull(data.invoice_hash),
    invoice_counter_number: counterOrNull(data.invoice_counter_number),
    full_response: data.full_response ?? null,
  }
}

/** The acceptance rule: the status, trimmed and in upper case, is REPORTED or CLEARED. */
export function isZatcaAccepted(status: string | null | undefined): boolean {
  const normalized = (status ?? '').trim().toUpperCase()
  return normalized === 'REPORTED' || normalized === 'CLEARED'
}
