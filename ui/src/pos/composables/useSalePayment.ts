// The payment of the cart: opening the dialog, the method, the amount paid and its note, and the
// confirmation that stores the sale, shows its order number and resets the screen. One opening and
// one sale at a time: the guards are taken before the first await, so a double click or a second
// F8 never starts a second sale, and a stored sale keeps them until its cart is gone.
import { computed, ref, type ComputedRef } from 'vue'
import { shownMessage, type ShownMessage } from '../../frame/messages'
import { zeroPad } from '../../data/values'
import type { BusinessProfile } from '../../data/businessSettings'
import { paymentOpeningRefusal, saleRefusal } from '../saleChecks'
import { storeScreenSale, type HeldSession, type ReceiptContext } from '../saleCompletion'
import type { PaymentMode, SaleDraft } from '../salePayload'
import type { SaleMoney } from '../saleMoney'
import type { CartLine } from '../saleTypes'
import type { CheckoutData } from './useCheckoutData'
import type { SaleCart } from './useSaleCart'
import { SALE_SAVED_TOAST_MS, type SaleToast } from './useSaleToast'

export const STORED_CART_KEY = 'zelvora_cart'

/** Forgets a cart an earlier version of the screen may have kept in local storage. */
export function forgetStoredCart(): void {
  try {
    globalThis.localStorage?.removeItem(STORED_CART_KEY)
  } catch {
    // no storage: nothing was kept either
  }
}

// Longest wait for a frame: a hidden window draws none, and the screen must still reset.
const PAINT_WAIT_MS = 100

/** Resolves once the next frame has been drawn, or after PAINT_WAIT_MS without one. */
function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, PAINT_WAIT_MS)
    requestAnimationFrame(() => {
      // A frame's callbacks run before it is drawn; a task queued from them runs after.
      setTimeout(() => {
        clearTimeout(fallback)
        resolve()
      }, 0)
    })
  })
}

export interface SalePaymentOptions {
  cart: SaleCart
  checkout: CheckoutData
  money: ComputedRef<SaleMoney>
  /** The screen's sale without its payment (method, paid amount, note). */
  draft: () => Omit<SaleDraft, 'paidAmount' | 'paymentMode' | 'paymentNote'>
  lineName: (line: CartLine) => string
  currentStock: (line: CartLine) => number
  cashCustomerName: () => string
  /** The business profile the screen holds for receipts; null when it could not be read. */
  businessProfile: () => BusinessProfile | null
  /** The session the screen read at start, if any. */
  session?: () => HeldSession | null
  /** The screen's error line, for refusals while the dialog is closed. */
  showBanner: (message: ShownMessage) => void
  toast: SaleToast
  /** Busy states of the screen during which the dialog may not be closed. */
  screenBusy: () => boolean
  /** Empties the screen after a stored sale (the cart is already empty). */
  resetScreen: () => Promise<void> | void
}

export function useSalePayment(options: SalePaymentOptions) {
  const { cart, checkout, money } = options
  const method = ref<PaymentMode>('Cash')
  const paid = ref<number | string>(0)
  const note = ref('')
  const open = ref(false)
  /** The sale's busy state as the dialog draws it: from the first frame after the confirm. */
  const saving = ref(false)
  // Set the moment a sale starts, before its first await: the guard against a second one.
  let storing = false
  const opening = ref(false)
  /** The dialog's own message line. */
  const message = ref<ShownMessage | null>(null)

  const total = computed(() => money.value.total)
  const paidNumber = computed(() => {
    const n = Number(paid.value)
    return paid.value === '' || !Number.isFinite(n) ? 0 : n
  })
  const change = computed(() => Math.max(0, paidNumber.value - total.value))
  const remaining = computed(() => Math.max(0, total.value - paidNumber.value))
  const canConfirm = computed(() => !saving.value && !checkout.loading.value && cart.lines.value.length > 0)

  const checkInput = () => ({
    lines: cart.lines.value,
    warehouseId: checkout.warehouseId.value,
    currentStock: options.currentStock,
    lineName: options.lineName,
  })

  /** Cash is paid in full by default: the amount due becomes the amount paid. */
  function presetPaid(): void {
    paid.value = total.value
  }

  function clearMessages(): void {
    message.value = null
    options.toast.close()
  }

  async function openPayment(): Promise<void> {
    clearMessages()
    const refusal = paymentOpeningRefusal(checkInput())
    if (refusal) {
      options.showBanner(refusal)
      return
    }
    if (opening.value) return
    opening.value = true
    try {
      if (checkout.customers.value.length === 0 || checkout.warehouses.value.length === 0) await checkout.load()
      if (method.value === 'Cash') presetPaid()
      open.value = true
    } catch (error) {
      options.showBanner(shownMessage(error, 'pos.msg098'))
    } finally {
      opening.value = false
    }
  }

  function choosePaymentMethod(next: PaymentMode): void {
    method.value = next
    presetPaid()
  }

  /** Cancel, × and a click beside the dialog; not while the sale is being saved. */
  function hide(): void {
    open.value = false
    message.value = null
  }

  /** Cancel, × and a tap beside: not while saving or while the catalogue loads. */
  function close(): void {
    if (!storing && !options.screenBusy()) hide()
  }

  /** Escape: only a running save keeps the dialog. */
  function closeOnEscape(): void {
    if (!storing) hide()
  }

  function resetPayment(): void {
    method.value = 'Cash'
    paid.value = 0
    note.value = ''
  }

  function saleSavedMessage(orderNumber: number): ShownMessage {
    return { key: 'posUi.saleSavedToast', values: { p1: zeroPad(orderNumber, 3) } }
  }

  async function completeSale(): Promise<void> {
    if (storing) return
    clearMessages()
    const refusal = saleRefusal({
      ...checkInput(),
      customerId: checkout.customerId.value,
      paidAmount: paidNumber.value,
      paymentMode: method.value,
      total: total.value,
    })
    if (refusal) {
      message.value = refusal
      return
    }
    storing = true
    // Drawn with the next frame, which is when it would first show: the sale's call leaves
    // before the dialog is redrawn, and the frame draws what holds then.
    requestAnimationFrame(() => {
      if (storing) saving.value = true
    })
    const lines = [...cart.lines.value]
    let stored
    try {
      const draft: SaleDraft = { ...options.draft(), paidAmount: paidNumber.value, paymentMode: method.value, paymentNote: note.value }
      const context: ReceiptContext = {
        warehouse: checkout.warehouse.value,
        customer: checkout.customer.value,
        lines,
        lineName: options.lineName,
        cashCustomerName: options.cashCustomerName(),
        profile: options.businessProfile(),
        session: options.session?.() ?? null,
      }
      stored = await storeScreenSale(draft, context)
    } catch (error) {
      storing = false
      saving.value = false
      message.value = shownMessage(error, 'pos.msg108')
      return
    }
    // The sale is stored. The toast is drawn first, on its own: emptying the cart and closing the
    // dialog redraw much of the screen, so they follow in the next frame. Until the cart is empty
    // the sale stays marked, which refuses a second confirm.
    options.toast.show(saleSavedMessage(stored.orderNumber), SALE_SAVED_TOAST_MS)
    try {
      await afterNextPaint()
    } finally {
      cart.clear()
      open.value = false
      resetPayment()
      forgetStoredCart()
      storing = false
      saving.value = false
    }
    try {
      await options.resetScreen()
    } catch (error) {
      console.error('Sale screen reset failed:', error)
    }
  }

  return {
    method, paid, note, open, saving, opening, message, total, change, remaining, canConfirm,
    openPayment, choosePaymentMethod, completeSale, close, closeOnEscape, presetPaid, resetPayment,
  }
}

export type SalePayment = ReturnType<typeof useSalePayment>
