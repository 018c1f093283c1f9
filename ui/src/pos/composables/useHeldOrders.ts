// Parked orders on the sale screen: holding the cart, the list of held orders, restoring one into
// an empty cart and deleting one. One held-order action at a time; the hold's refusals go to the
// screen's error line, the list's to its dialog.
import { computed, ref } from 'vue'
import { shownMessage, type ShownMessage } from '../../frame/messages'
import { finiteOr, isMissing } from '../../data/values'
import {
  countHeldOrders,
  deleteHeldOrder,
  findHeldOrderByTable,
  formatHoldNumber,
  holdOrder,
  listHeldOrders,
  type HeldOrder,
} from '../heldOrders'
import { orderTypeOf } from '../../kitchen'
import type { CartLine } from '../saleTypes'
import type { CheckoutData } from './useCheckoutData'
import type { OrderTypeState } from './useOrderType'
import type { SaleCart } from './useSaleCart'
import type { SaleToast } from './useSaleToast'

export interface HeldOrdersOptions {
  cart: SaleCart
  checkout: CheckoutData
  orderType: OrderTypeState
  /** The payment note, kept with the hold. */
  note: { value: string }
  userId: () => number | null
  toast: SaleToast
  showBanner: (message: ShownMessage) => void
  /** Empties the screen after a hold: cart, discount, customer, order type, payment. */
  resetScreen: () => Promise<void>
  openCartPanel: () => void
}

/** The lines of a held order; none when its payload is no list. */
export function heldCartLines(row: Pick<HeldOrder, 'cart_payload'>): CartLine[] {
  let parsed: unknown
  try {
    parsed = JSON.parse(row.cart_payload)
  } catch {
    return []
  }
  if (!Array.isArray(parsed)) return []
  return parsed
    .filter((line): line is CartLine => typeof line === 'object' && line !== null)
    .map((line) => ({ ...line, kitchen_note: String(line.kitchen_note ?? '') }))
}

/** What a held order's lines come to: quantity × price (else net unit price) per line. */
export function heldOrderAmount(row: Pick<HeldOrder, 'cart_payload'>): number {
  return heldCartLines(row).reduce((sum, line) => {
    const price = isMissing(line.price) ? line.net_unit_price : line.price
    return sum + finiteOr(line.quantity, 0) * finiteOr(price, 0)
  }, 0)
}

export function useHeldOrders(options: HeldOrdersOptions) {
  const { cart, checkout, orderType } = options
  const count = ref(0)
  const open = ref(false)
  const rows = ref<HeldOrder[]>([])
  const loading = ref(false)
  const busy = ref(false)
  const selected = ref(0)
  /** The dialog's own message line. */
  const message = ref<ShownMessage | null>(null)
  /** The row waiting for its delete confirmation. */
  const pendingDelete = ref<HeldOrder | null>(null)

  const selectedRow = computed(() => rows.value[selected.value] ?? null)
  const canAct = computed(() => open.value && rows.value.length > 0 && !loading.value && !busy.value)

  async function loadCount(): Promise<void> {
    try {
      count.value = await countHeldOrders()
    } catch (error) {
      console.error('Held order count failed:', error)
    }
  }

  // A guard taken before the first await: a second F3 or click meanwhile does nothing.
  async function exclusive(work: () => Promise<void>): Promise<void> {
    if (busy.value) return
    busy.value = true
    try {
      await work()
    } finally {
      busy.value = false
    }
  }

  async function holdRefusal(): Promise<ShownMessage | null> {
    if (cart.lines.value.length === 0) return { key: 'posUi.holdNoItems' }
    if (checkout.warehouseId.value === null) return { key: 'posUi.holdSelectWarehouse' }
    if (orderType.type.value !== 'dine_in') return null
    const table = orderType.table.value.trim()
    if (table === '') return { key: 'posUi.holdTableRequired' }
    if (await findHeldOrderByTable(table)) return { key: 'posUi.holdTableExists', values: { p1: table } }
    return null
  }

  function holdCurrentOrder(): Promise<void> {
    return exclusive(async () => {
      message.value = null
      try {
        const refusal = await holdRefusal()
        if (refusal) {
          options.showBanner(refusal)
          return
        }
        const customer = checkout.customer.value
        const row = await holdOrder({
          order_type: orderType.type.value,
          table_name: orderType.table.value.trim() || null,
          guest_count: Number(orderType.guests.value),
          customer_id: customer ? Number(customer.id) : null,
          customer_name: customer ? String(customer.name ?? customer.company_name ?? '') || null : null,
          warehouse_id: checkout.warehouseId.value,
          cart: cart.lines.value.map((line) => ({ ...line })),
          notes: options.note.value.trim() || null,
          created_by: options.userId(),
        })
        await options.resetScreen()
        count.value += 1
        options.toast.show({ key: 'posUi.orderHeld', values: { p1: formatHoldNumber(row.hold_number) } })
      } catch (error) {
        options.showBanner(shownMessage(error, 'posUi.holdFailed'))
      }
    })
  }

  async function openHeldOrders(): Promise<void> {
    if (loading.value) return
    open.value = true
    message.value = null
    loading.value = true
    try {
      rows.value = await listHeldOrders()
      selected.value = 0
      count.value = rows.value.length
    } catch (error) {
      rows.value = []
      message.value = shownMessage(error, 'posUi.heldLoadFailed')
    } finally {
      loading.value = false
    }
  }

  function close(): void {
    if (loading.value || busy.value) return
    open.value = false
    message.value = null
    pendingDelete.value = null
  }

  function moveSelection(step: -1 | 1): void {
    if (rows.value.length === 0) return
    selected.value = Math.min(rows.value.length - 1, Math.max(0, selected.value + step))
  }

  function dropRow(row: HeldOrder): void {
    rows.value = rows.value.filter((r) => r.id !== row.id)
    count.value = Math.max(0, count.value - 1)
    selected.value = Math.min(selected.value, Math.max(0, rows.value.length - 1))
  }

  function restoreHeldOrder(row: HeldOrder | null = selectedRow.value): Promise<void> {
    return exclusive(async () => {
      if (!row) return
      message.value = null
      if (cart.lines.value.length > 0) {
        message.value = { key: 'posUi.restoreCartNotEmpty' }
        return
      }
      const lines = heldCartLines(row)
      if (lines.length === 0) {
        message.value = { key: 'posUi.restoreNoItems' }
        return
      }
      try {
        // Deleted first: should that fail, the hold stays whole and the cart untouched.
        await deleteHeldOrder(row.id)
      } catch (error) {
        message.value = shownMessage(error, 'posUi.restoreFailed')
        return
      }
      if (row.warehouse_id !== null) checkout.warehouseId.value = Number(row.warehouse_id)
      orderType.choose(orderTypeOf(row.order_type))
      orderType.table.value = row.table_name ?? ''
      orderType.guests.value = Math.max(1, finiteOr(row.guest_count, 1) || 1)
      const customerListed = checkout.customers.value.some((c) => Number(c.id) === Number(row.customer_id))
      checkout.customerId.value = row.customer_id !== null && customerListed ? Number(row.customer_id) : null
      options.note.value = row.notes ?? ''
      cart.replace(lines)
      dropRow(row)
      open.value = false
      options.openCartPanel()
      options.toast.show({ key: 'posUi.orderRestored', values: { p1: formatHoldNumber(row.hold_number) } })
    })
  }

  function askDelete(row: HeldOrder): void {
    if (!busy.value) pendingDelete.value = row
  }

  function deleteHeldOrderFromList(): Promise<void> {
    return exclusive(async () => {
      const row = pendingDelete.value
      if (!row) return
      message.value = null
      try {
        await deleteHeldOrder(row.id)
        dropRow(row)
      } catch (error) {
        message.value = shownMessage(error, 'posUi.heldDeleteFailed')
      } finally {
        pendingDelete.value = null
      }
    })
  }

  return {
    count, open, rows, loading, busy, selected, message, pendingDelete, selectedRow, canAct,
    loadCount, holdCurrentOrder, openHeldOrders, close, moveSelection, restoreHeldOrder, askDelete,
    deleteHeldOrderFromList,
  }
}

export type HeldOrders = ReturnType<typeof useHeldOrders>
