// The one owner of the sale screen's keyboard: a single window listener while the screen is shown
// and two ordered tables of bindings. Screen keys (function keys, dialog keys) are tried first and
// act wherever the focus is; keypad keys come last and act only when the key press does not come
// from a field, a selector or an editable element. The first binding whose key matches and whose
// condition holds takes the key and, unless it says otherwise, suppresses its default action.
import { onBeforeUnmount, onMounted } from 'vue'

export interface KeyBinding {
  /** KeyboardEvent.key values. */
  keys: readonly string[]
  /** Whether the binding takes the key now (default: always). */
  when?: () => boolean
  run: (event: KeyboardEvent) => void
  /** Leave the key's default action alone (Escape). */
  keepDefault?: boolean
}

/** A key press that belongs to what the user is typing in. */
export function fromEditable(event: Event): boolean {
  const target = event.target as HTMLElement | null
  if (!target || typeof target.closest !== 'function') return false
  if (target.isContentEditable) return true
  return target.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]') !== null
}

export function useSaleScreenKeys() {
  const screenKeys: KeyBinding[] = []
  const keypadKeys: KeyBinding[] = []

  function take(binding: KeyBinding | undefined, event: KeyboardEvent): boolean {
    if (!binding) return false
    if (!binding.keepDefault) event.preventDefault()
    binding.run(event)
    return true
  }

  const matching = (list: KeyBinding[], event: KeyboardEvent) =>
    list.find((b) => b.keys.includes(event.key) && (b.when?.() ?? true))

  /** Answers whether a binding took the key. */
  function handle(event: KeyboardEvent): boolean {
    if (event.defaultPrevented || event.isComposing) return false
    if (take(matching(screenKeys, event), event)) return true
    if (fromEditable(event) || event.ctrlKey || event.metaKey || event.altKey) return false
    return take(matching(keypadKeys, event), event)
  }

  onMounted(() => window.addEventListener('keydown', handle))
  onBeforeUnmount(() => window.removeEventListener('keydown', handle))

  return {
    /** A function or dialog key, tried before the keypad in the order bound. */
    bindScreenKey: (binding: KeyBinding) => void screenKeys.push(binding),
    /** A key of the cart keypad. */
    bindKeypadKey: (binding: KeyBinding) => void keypadKeys.push(binding),
    handle,
  }
}

export type SaleScreenKeys = ReturnType<typeof useSaleScreenKeys>
