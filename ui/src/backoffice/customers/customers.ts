// The customers the sale screen created, listed and searched; this page changes nothing.
import { getDatabase } from '../../data/database'
import { parseJsonRecord, type JsonRecord } from '../../data/values'
import { matchesTerm } from '../search'

export interface CustomerEntry extends JsonRecord {
  id: number
  name: string | null
  phone: string | null
  email: string | null
}

const text = (value: unknown): string | null =>
  value === null || value === undefined || String(value) === '' ? null : String(value)

/** Every customer by name: its payload's keys, then id, name, phone and e-mail from the row first. */
export async function listCustomers(): Promise<CustomerEntry[]> {
  const db = await getDatabase()
  const rows = await db.select<{ id: number; name: string | null; phone: string | null; email: string | null; payload: string | null }>(
    'SELECT id, name, phone, email, payload, updated_at FROM customers ORDER BY name',
  )
  return rows.map((row) => {
    const payload = parseJsonRecord(row.payload)
    return {
      ...payload,
      id: row.id,
      name: text(row.name) ?? text(payload.name),
      phone: text(row.phone) ?? text(payload.phone_number) ?? text(payload.phone),
      email: text(row.email) ?? text(payload.email),
    }
  })
}

export function customerMatches(customer: CustomerEntry, term: string): boolean {
  return matchesTerm(term, customer.name, customer.phone, customer.email, customer.tax_no, customer.company_name)
}
