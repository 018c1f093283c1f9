// The records of ZATCA reporting: the device's settings, what the maker's service answers for
// the environment and registration calls, the document the invoice call sends and its result.

export type ZatcaEnvironment = 'sandbox' | 'simulation' | 'production'

export const ZATCA_ENVIRONMENTS: readonly ZatcaEnvironment[] = ['sandbox', 'simulation', 'production']

/** The ten identity fields of the business as registered with ZATCA. */
export interface ZatcaIdentity {
  business_name: string
  tax_number: string
  commercial_registration: string
  business_address: string
  building_number: string
  plot_identification: string
  district: string
  city: string
  postal_code: string
  country: string
}

export interface ZatcaSettings extends ZatcaIdentity {
  /** Reporting is on; always equal to `zatca_registered`. */
  zatca_enabled: boolean
  zatca_registered: boolean
  zatca_device_uuid: string
  zatca_environment: string
}

/** The `data` of an environment or registration reply, as far as the page reads it. */
export interface ZatcaRegistrationReply {
  business_name?: unknown
  tax_number?: unknown
  commercial_registration?: unknown
  business_address?: unknown
  building_number?: unknown
  plot_identification?: unknown
  district?: unknown
  city?: unknown
  postal_code?: unknown
  country?: unknown
  zatca_registered?: unknown
  zatca_device_uuid?: unknown
  zatca_environment?: unknown
  [key: string]: unknown
}

export interface ZatcaRegistrationInput extends ZatcaIdentity {
  otp: string
}

export interface ZatcaInvoiceItem {
  product_id?: number
  name: string
  quantity: number
  /** Unit price before VAT. */
  price: number
  /** The line's VAT amount. */
  vat: number
  discount: number
}

/** The document record of the invoice call; credit notes add their own keys. */
export interface ZatcaInvoice {
  reference_no: string
  timestamp: string
  total_amount: number
  vat_amount: number
  buyer_name: string
  buyer_address: string
  buyer_tax_number: string
  buyer_city: string
  buyer_state: string
  buyer_postal: string
  buyer_building_no: string
  items: ZatcaInvoiceItem[]
  document_type?: string
  is_credit_note?: boolean
  invoice_type_code?: string
  original_invoice_reference?: string
  return_reference?: string
  reason?: string
}

export interface ZatcaInvoiceRequest {
  device_uuid: string | null
  invoice: ZatcaInvoice
}

export interface ZatcaInvoiceResult {
  reference_no: string
  device_uuid: string | null
  zatca_response: string | null
  qr_code: string | null
  invoice_hash: string | null
  invoice_counter_number: number | string | null
  full_response: unknown
}
