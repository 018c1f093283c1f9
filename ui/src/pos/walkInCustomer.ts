// Every sale needs a customer; a cashier selling over the counter should never have to pick one.
// The screen keeps the chosen customer, else takes the shop's walk-in customer, else creates one
// named "زائر".
import { insertCustomer } from './quickAdd'
import type { CustomerPayload } from './saleTypes'

export const WALK_IN_NAME = 'زائر'

// A customer whose name holds one of these (any case) is the shop's walk-in customer.
const WALK_IN_WORDS = ['زائر', 'ضيف', 'guest', 'walk-in', 'walk in', 'walk-in customer', 'walk in customer', 'cash customer']

export function customerName(customer: { name?: unknown; company_name?: unknown }): string {
  return String(customer.name ?? customer.company_name ?? '').trim()
}

export function isWalkInCustomer(customer: CustomerPayload): boolean {
  const name = customerName(customer).toLowerCase()
  return name !== '' && WALK_IN_WORDS.some((word) => name.includes(word))
}

/** Stores a new walk-in customer under the next free id. */
export function createWalkInCustomer(): Promise<CustomerPayload> {
  return insertCustomer({ name: WALK_IN_NAME })
}

export interface CustomerChoice {
  customers: CustomerPayload[]
  selectedId: number | null
}

/**
 * Keeps a selected customer that is in the list; else picks the walk-in customer, creating it when
 * the shop has none. A failed insert is logged and the first customer is taken, if any.
 */
export async function ensureWalkInCustomer(
  customers: CustomerPayload[],
  selectedId: number | null,
): Promise<CustomerChoice> {
  if (selectedId !== null && customers.some((c) => Number(c.id) === selectedId)) {
    return { customers, selectedId }
  }
  const walkIn = customers.find(isWalkInCustomer)
  if (walkIn) return { customers, selectedId: Number(walkIn.id) }
  try {
    const created = await createWalkInCustomer()
    return { customers: [...customers, created], selectedId: created.id }
  } catch (error) {
    console.error('Walk-in customer creation failed:', error)
    return { customers, selectedId: customers.length > 0 ? Number(customers[0].id) : null }
  }
}
