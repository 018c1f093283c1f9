// The sale-level discount box: its type, the value as entered, and the clamp when the field is
// left or the type changes. The amount itself comes from the money module.
import { ref } from 'vue'
import { clampDiscountValue, type DiscountType, type SaleDiscountEntry } from '../saleMoney'

export function useSaleDiscount() {
  const type = ref<DiscountType>('fixed')
  const value = ref<number | string>(0)
  const open = ref(false)

  const entry = (): SaleDiscountEntry => ({ type: type.value, value: value.value })

  /** Leaving the field: within 0…100 % or 0…subtotal, 2 decimals. */
  function clamp(subtotal: number): void {
    value.value = clampDiscountValue(type.value, value.value, subtotal)
  }

  function setType(next: DiscountType, subtotal: number): void {
    type.value = next
    clamp(subtotal)
  }

  /** Removing the discount and emptying the cart: fixed, 0, box closed. */
  function reset(): void {
    type.value = 'fixed'
    value.value = 0
    open.value = false
  }

  return { type, value, open, entry, clamp, setType, reset }
}

export type SaleDiscount = ReturnType<typeof useSaleDiscount>
