// The cart of the sale screen: one line per product, quantities held to the stock of the selected
// warehouse, prices and kitchen notes, and the keypad's selected line and typed quantity. Every
// change answers the refusal to show, or null; the screen decides where it goes.
import { computed, ref, type Ref } from 'vue'
import { finiteOr } from '../../data/values'
import { isServiceItem, productPrice, stockIn, type CatalogueProduct } from '../catalogue'
import type { Refusal } from '../saleChecks'
import type { CartLine } from '../saleTypes'

export const KITCHEN_NOTE_MAX = 500
const DIGITS_MAX = 4

export interface SaleCartOptions {
  warehouseId: Ref<number | null>
  /** The stock of a line's product in the selected warehouse now. */
  currentStock: (line: CartLine) => number
  /** After a price or a typed quantity changed the amount due. */
  onAmountEdited?: () => void
}

const availableQuantity = (stock: number): Refusal => ({ key: 'pos.availableQuantity', values: { p1: stock } })

export function useSaleCart(options: SaleCartOptions) {
  const lines = ref<CartLine[]>([])
  /** Position of the keypad's line, or null. */
  const selected = ref<number | null>(null)
  /** The quantity being typed on the keypad. */
  const digits = ref('')

  const totalQuantity = computed(() => lines.value.reduce((sum, l) => sum + finiteOr(l.quantity, 0), 0))
  const selectedLine = computed(() => (selected.value === null ? null : (lines.value[selected.value] ?? null)))

  // The selection never points past the last line; an empty cart has none.
  function settleSelection(): void {
    const count = lines.value.length
    if (count === 0) {
      selected.value = null
      digits.value = ''
    } else if (selected.value !== null && selected.value >= count) {
      selected.value = count - 1
    }
  }

  function positionOf(productId: unknown): number {
    return lines.value.findIndex((l) => String(l.id) === String(productId))
  }

  /** Adds the product, or one more of it; answers the position of its line on success. */
  function add(product: CatalogueProduct): { refusal: Refusal | null; position: number } {
    const warehouseId = options.warehouseId.value
    if (warehouseId === null) return { refusal: { key: 'pos.msg067' }, position: -1 }
    const service = isServiceItem(product)
    const stock = service ? 0 : stockIn(product, warehouseId)
    if (!service && stock <= 0) return { refusal: { key: 'pos.msg093' }, position: -1 }
    const position = positionOf(product.id)
    if (position >= 0) {
      const line = lines.value[position]
      if (!service && line.quantity >= stock) return { refusal: availableQuantity(stock), position }
      line.quantity += 1
      return { refusal: null, position }
    }
    lines.value.push({
      ...product,
      price: productPrice(product),
      quantity: 1,
      kitchen_note: '',
      warehouse_id: warehouseId,
      warehouse_stock: stock,
    })
    selected.value = lines.value.length - 1
    digits.value = ''
    return { refusal: null, position: lines.value.length - 1 }
  }

  /** The + of a line: services grow freely, products up to their stock. */
  function increase(position: number): Refusal | null {
    const line = lines.value[position]
    if (!line || options.warehouseId.value === null) return null
    if (!isServiceItem(line)) {
      const stock = options.currentStock(line)
      if (line.quantity >= stock) return availableQuantity(stock)
    }
    line.quantity += 1
    return null
  }

  /** The + button stops at the stock of a product that has some. */
  function atStockLimit(line: CartLine): boolean {
    if (isServiceItem(line)) return false
    const stock = options.currentStock(line)
    return stock > 0 && line.quantity >= stock
  }

  function remove(position: number): void {
    if (!lines.value[position]) return
    lines.value.splice(position, 1)
    settleSelection()
  }

  /** The − of a line: one less, or the line goes at 1. */
  function decrease(position: number): void {
    const line = lines.value[position]
    if (!line) return
    if (line.quantity <= 1) remove(position)
    else line.quantity -= 1
  }

  function clear(): void {
    lines.value = []
    settleSelection()
  }

  /** A restored order's lines take the cart's place; no line is the keypad's yet. */
  function replace(next: CartLine[]): void {
    lines.value = next
    selected.value = null
    digits.value = ''
  }

  /** A price that is no number or below 0 is 0. */
  function setPrice(position: number, value: unknown): void {
    const line = lines.value[position]
    if (!line) return
    const n = Number(value)
    line.price = value === '' || !Number.isFinite(n) || n < 0 ? 0 : n
    options.onAmountEdited?.()
  }

  function setNote(position: number, text: string): void {
    const line = lines.value[position]
    if (line) line.kitchen_note = text.slice(0, KITCHEN_NOTE_MAX)
  }

  function select(position: number): void {
    if (position >= 0 && position < lines.value.length) selected.value = position
  }

  function moveSelection(step: -1 | 1): void {
    digits.value = ''
    if (lines.value.length === 0) return
    const from = selected.value ?? (step > 0 ? -1 : lines.value.length)
    selected.value = Math.min(lines.value.length - 1, Math.max(0, from + step))
  }

  /** A digit on the keypad: up to 4, never a leading 0, only with a selected line. */
  function typeDigit(digit: string): void {
    if (selectedLine.value === null || digits.value.length >= DIGITS_MAX) return
    if (digits.value === '' && digit === '0') return
    digits.value += digit
  }

  function dropDigit(): void {
    digits.value = digits.value.slice(0, -1)
  }

  /** OK on the keypad: the typed quantity becomes the line's, within the stock of a product that has some. */
  function applyDigits(): Refusal | null {
    const line = selectedLine.value
    const value = Number(digits.value)
    if (line === null || digits.value === '' || !Number.isInteger(value) || value < 1) {
      digits.value = ''
      return null
    }
    if (!isServiceItem(line)) {
      const stock = options.currentStock(line)
      if (stock > 0 && value > stock) return availableQuantity(stock)
    }
    line.quantity = value
    digits.value = ''
    options.onAmountEdited?.()
    return null
  }

  /** The keypad's − and + work on the selected line and clear the typed digits. */
  function stepSelected(step: -1 | 1): Refusal | null {
    digits.value = ''
    if (selected.value === null) return null
    if (step > 0) return increase(selected.value)
    decrease(selected.value)
    return null
  }

  function removeSelected(): void {
    if (selected.value !== null) remove(selected.value)
  }

  return {
    lines,
    selected,
    digits,
    totalQuantity,
    selectedLine,
    positionOf,
    add,
    increase,
    decrease,
    remove,
    clear,
    replace,
    setPrice,
    setNote,
    atStockLimit,
    select,
    moveSelection,
    typeDigit,
    dropDigit,
    applyDigits,
    stepSelected,
    removeSelected,
  }
}

export type SaleCart = ReturnType<typeof useSaleCart>
