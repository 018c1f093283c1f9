// How the order leaves the counter: dine in with its table and guests, takeaway or delivery.
import { ref } from 'vue'
import type { OrderType } from '../saleTypes'

export const ORDER_TYPES: readonly OrderType[] = ['dine_in', 'takeaway', 'delivery']
export const TABLE_NAME_MAX = 60
export const GUESTS_MAX = 99

export function useOrderType() {
  const type = ref<OrderType>('takeaway')
  const table = ref('')
  const guests = ref<number | string>(1)

  /** Takeaway and delivery have no table and one guest. */
  function choose(next: OrderType): void {
    type.value = next
    if (next !== 'dine_in') {
      table.value = ''
      guests.value = 1
    }
  }

  function reset(): void {
    choose('takeaway')
  }

  return { type, table, guests, choose, reset }
}

export type OrderTypeState = ReturnType<typeof useOrderType>
