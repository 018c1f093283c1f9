// The sale screen's toast: one success message at a time, gone after a few seconds or on ×.
import { onBeforeUnmount, ref } from 'vue'
import type { ShownMessage } from '../../frame/messages'

export const TOAST_MS = 4000
export const SALE_SAVED_TOAST_MS = 3000

export function useSaleToast() {
  const message = ref<ShownMessage | null>(null)
  let timer: ReturnType<typeof setTimeout> | null = null

  function close(): void {
    if (timer) clearTimeout(timer)
    timer = null
    message.value = null
  }

  function show(next: ShownMessage, ms = TOAST_MS): void {
    close()
    message.value = next
    timer = setTimeout(close, ms)
  }

  onBeforeUnmount(close)
  return { message, show, close }
}

export type SaleToast = ReturnType<typeof useSaleToast>
