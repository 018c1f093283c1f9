// The sale screen's catalogue: the stored products with their stock per warehouse, the values the
// screen derives from a product, and the indexes that keep search and barcode entry instant on a
// catalogue of tens of thousands of products.
import { getDatabase } from '../data/database'
import { asRecord, finiteOr, isMissing, type JsonRecord } from '../data/values'
import { listCachedProducts } from './cachedLists'

/** One product_warehouses row of a product, its quantity under the three names readers use. */
export interface StockEntry {
  warehouse_id: number
  qty: number
  quantity: number
  stock: number
}

/** A stored product record with its stock entries. */
export interface CatalogueProduct extends JsonRecord {
  warehouses: StockEntry[]
}

interface StockRow {
  product_id: number
  warehouse_id: number
  quantity: number | null
}

/** Every product with every stock row it has, in the products' name order. */
export async function loadCatalogue(): Promise<CatalogueProduct[]> {
  const db = await getDatabase()
  const [products, stock] = await Promise.all([
    listCachedProducts(),
    db.select<StockRow>('SELECT product_id, warehouse_id, quantity FROM product_warehouses'),
  ])
  const byProduct = new Map<number, StockEntry[]>()
  for (const row of stock) {
    const quantity = finiteOr(row.quantity, 0)
    const entry = { warehouse_id: Number(row.warehouse_id), qty: quantity, quantity, stock: quantity }
    const id = Number(row.product_id)
    const list = byProduct.get(id)
    if (list) list.push(entry)
    else byProduct.set(id, [entry])
  }
  return products.map((p) => ({ ...p, warehouses: byProduct.get(Number(p.id)) ?? [] }))
}

const firstGiven = (...values: unknown[]) => values.find((v) => !isMissing(v))

/** `name`, else `title`; null when the product has neither (the screen shows its own word). */
export function productName(product: JsonRecord): string | null {
  const name = firstGiven(product.name, product.title)
  return isMissing(name) || String(name) === '' ? null : String(name)
}

/** `price`, else `sale_price`, else `net_unit_price`, else 0. */
export function productPrice(product: JsonRecord): number {
  return finiteOr(firstGiven(product.price, product.sale_price, product.net_unit_price), 0)
}

/** `category_id`, else `category.id`, as text for comparing with categories; null for none. */
export function productCategory(product: JsonRecord): string | null {
  const id = firstGiven(product.category_id, asRecord(product.category)?.id)
  return isMissing(id) || String(id) === '' ? null : String(id)
}

/** On the screen every type that begins with "service" (such as "service installments") keeps no stock. */
export function isServiceItem(product: JsonRecord): boolean {
  return String(product.type ?? '').trim().toLowerCase().startsWith('service')
}

function stockEntry(product: JsonRecord, warehouseId: number | null): JsonRecord | null {
  if (warehouseId === null || !Array.isArray(product.warehouses)) return null
  for (const entry of product.warehouses as unknown[]) {
    const e = asRecord(entry)
    if (e && Number(firstGiven(e.warehouse_id, e.id)) === warehouseId) return e
  }
  return null
}

/** The product's stock in the warehouse; 0 without an entry or a warehouse. */
export function stockIn(product: JsonRecord, warehouseId: number | null): number {
  const e = stockEntry(product, warehouseId)
  return e ? finiteOr(firstGiven(e.qty, e.quantity, e.stock), 0) : 0
}

/** Services show everywhere; other products where they have a stock entry, whatever its quantity. */
export function isVisibleIn(product: JsonRecord, warehouseId: number | null): boolean {
  if (warehouseId === null) return false
  return isServiceItem(product) || stockEntry(product, warehouseId) !== null
}

/** Services always sell; other products while their stock in the warehouse is above 0. */
export function isSellableIn(product: JsonRecord, warehouseId: number | null): boolean {
  return isServiceItem(product) || (warehouseId !== null && stockIn(product, warehouseId) > 0)
}

const SELF_CONTAINED_IMAGE = /^(data:image\/|blob:|https?:\/\/)/i

/**
 * Where a product's picture comes from: data, blob and web addresses as they are; any other value
 * is a file name (cut at its first comma) under the shop's image folder on its domain.
 */
export function productImageUrl(image: unknown, domain: string | null | undefined): string | null {
  if (isMissing(image)) return null
  const value = String(image).trim()
  if (value === '') return null
  if (SELF_CONTAINED_IMAGE.test(value)) return value
  const name = value.split(',')[0].trim()
  const host = String(domain ?? '').trim().replace(/^https?:\/\//i, '').replace(/\/+$/, '')
  if (name === '' || host === '') return null
  return `https://${host}/images/product/small/${name}`
}

const keyOf = (value: unknown) => (isMissing(value) ? '' : String(value).trim().toLowerCase())

/** What search and barcode entry look at, worked out once per loaded catalogue. */
export interface CatalogueIndex {
  /** Per product, in catalogue order: its name, code and barcode lower-cased. */
  searchText: string[]
  /** Trimmed, lower-cased barcode or code → the catalogue positions that carry it, ascending. */
  byCode: Map<string, number[]>
}

export function indexCatalogue(products: readonly JsonRecord[]): CatalogueIndex {
  const searchText: string[] = []
  const byCode = new Map<string, number[]>()
  const add = (key: string, position: number) => {
    if (key === '') return
    const list = byCode.get(key)
    if (!list) byCode.set(key, [position])
    else if (list[list.length - 1] !== position) list.push(position)
  }
  products.forEach((p, i) => {
    searchText.push([keyOf(productName(p)), keyOf(p.code), keyOf(p.barcode)].join('\n'))
    add(keyOf(p.barcode), i)
    add(keyOf(p.code), i)
  })
  return { searchText, byCode }
}

/** The first visible product whose barcode or code is exactly the text (any case), or null. */
export function findByCode(
  products: readonly CatalogueProduct[],
  index: CatalogueIndex,
  text: string,
  warehouseId: number | null,
): CatalogueProduct | null {
  const positions = index.byCode.get(text.trim().toLowerCase()) ?? []
  for (const i of positions) if (isVisibleIn(products[i], warehouseId)) return products[i]
  return null
}
