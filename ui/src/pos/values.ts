// The data layer's readers of loosely typed values, and the point-of-sale ones.
import type { OrderType } from './saleTypes'

export * from '../data/values'

/** `value` padded with zeros to at least `width` digits (7 → "007"; 1234 stays "1234"). */
export function zeroPad(value: number, width: number): string {
  return String(value).padStart(width, '0')
}

/** Exactly dine_in or delivery is kept; anything else is takeaway. */
export function orderTypeOf(value: unknown): OrderType {
  return value === 'dine_in' || value === 'delivery' ? value : 'takeaway'
}
