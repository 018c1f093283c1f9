// Back-office amounts are stored with full precision but shown, typed and paid with 2 decimals,
// so every rule a user can see compares at the shown precision.
import { HALF_HALALA, roundMoney } from '../data/values'

export { HALF_HALALA }

/** A remaining balance that shows as 0.00 (or less) is settled. */
export function isSettled(remaining: number): boolean {
  return remaining < HALF_HALALA
}

/** True when `amount` goes beyond `limit` by at least half a halala, i.e. visibly. */
export function exceedsVisibly(amount: number, limit: number): boolean {
  return amount - limit >= HALF_HALALA
}

/** True when a paid amount covers a total as the total is shown (rounded to 2 decimals). */
export function coversShownTotal(paid: number, total: number): boolean {
  return paid >= roundMoney(total)
}

/** True when a paid amount is above a total as the total is shown. */
export function exceedsShownTotal(paid: number, total: number): boolean {
  return paid > roundMoney(total)
}
