// The catalogue records for the sale screen, exactly as stored in their payload JSON. A payload
// that is not valid JSON fails the whole list (the screen shows its own message).
import { getDatabase } from '../data/database'
import type { CustomerPayload } from './saleTypes'
import type { JsonRecord } from '../data/values'

// Fixed statements: the table names never come from outside.
const PAYLOAD_SQL = {
  categories: 'SELECT payload FROM categories ORDER BY name ASC',
  warehouses: 'SELECT payload FROM warehouses ORDER BY name ASC',
  customers: 'SELECT payload FROM customers ORDER BY name ASC',
  products: 'SELECT payload FROM products ORDER BY name ASC',
} as const

async function listPayloads<T>(table: keyof typeof PAYLOAD_SQL): Promise<T[]> {
  const db = await getDatabase()
  const rows = await db.select<{ payload: string }>(PAYLOAD_SQL[table])
  return rows.map((row) => JSON.parse(row.payload) as T)
}

export const listCachedCategories = () => listPayloads<JsonRecord>('categories')
export const listCachedWarehouses = () => listPayloads<JsonRecord>('warehouses')
export const listCachedCustomers = () => listPayloads<CustomerPayload>('customers')
export const listCachedProducts = () => listPayloads<JsonRecord>('products')
