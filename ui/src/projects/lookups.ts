// The lookup lists of the project pages, read straight from the catalogue tables: products with
// their price, cost and VAT rate, warehouses, customers and the active suppliers.
import { getDatabase } from '../data/database'
import { asRecord, finiteOr, finiteOrNull, parseJsonRecord, trimOrNull } from '../data/values'
import { textOf } from './readers'

export interface ProductChoice {
  id: number
  name: string
  code: string | null
  price: number
  cost: number
  tax_rate: number
}

export interface NamedChoice {
  id: number
  name: string
}

export interface CustomerChoice {
  id: number
  /** Null for an unnamed customer: the form and the sale dialog word that differently. */
  name: string | null
  phone: string | null
}

const DEFAULT_TAX_RATE = 15

const nameOf = (row: Record<string, unknown>) => trimOrNull(row.name) ?? `#${textOf(row.id)}`

/** Every product by name: cost from the payload's cost, cost_price or purchase_price; VAT rate from tax_rate or tax.rate, else 15. */
export async function listProductChoices(): Promise<ProductChoice[]> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    'SELECT id, name, code, price, payload FROM products ORDER BY name',
  )
  return rows.map((row) => {
    const payload = parseJsonRecord(row.payload)
    const cost = finiteOrNull(payload.cost) ?? finiteOrNull(payload.cost_price) ?? finiteOr(payload.purchase_price, 0)
    const rate = finiteOr(payload.tax_rate ?? asRecord(payload.tax)?.rate, DEFAULT_TAX_RATE)
    return {
      id: Number(row.id),
      name: nameOf(row),
      code: trimOrNull(row.code) ?? trimOrNull(payload.code),
      price: Math.max(0, finiteOr(row.price ?? payload.price, 0)),
      cost: Math.max(0, cost),
      tax_rate: Math.max(0, rate),
    }
  })
}

export async function listWarehouseChoices(): Promise<NamedChoice[]> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>('SELECT id, name FROM warehouses ORDER BY name')
  return rows.map((row) => ({ id: Number(row.id), name: nameOf(row) }))
}

export async function listCustomerChoices(): Promise<CustomerChoice[]> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>('SELECT id, name, phone FROM customers ORDER BY name')
  return rows.map((row) => ({ id: Number(row.id), name: trimOrNull(row.name), phone: trimOrNull(row.phone) }))
}

export async function listActiveSupplierChoices(): Promise<NamedChoice[]> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    'SELECT id, name FROM suppliers WHERE is_active = 1 ORDER BY name',
  )
  return rows.map((row) => ({ id: Number(row.id), name: nameOf(row) }))
}

/** A customer as a list offers it: its name (or `unnamed` with the id) and " - " and the phone when there is one. */
export function customerOptionLabel(customer: CustomerChoice, unnamed: string): string {
  const name = customer.name ?? `${unnamed}${customer.id}`
  return customer.phone ? `${name} - ${customer.phone}` : name
}
