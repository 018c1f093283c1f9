// The lines of the sale and purchase dialogs: a product, an optional project item, quantity,
// price (or cost), discount and VAT rate; choosing a product fills its price (or cost) and rate.
import type { ProductChoice } from './lookups'
import type { ProjectItemRecord } from './types'

export interface DocumentLine {
  key: number
  product_id: number | ''
  project_item_id: string
  quantity: number | ''
  /** The unit price of a sale line, the unit cost of a purchase line. */
  price: number | ''
  discount: number | ''
  tax_rate: number | ''
}

let nextKey = 1

export function newDocumentLine(): DocumentLine {
  return { key: nextKey++, product_id: '', project_item_id: '', quantity: 1, price: 0, discount: 0, tax_rate: 15 }
}

/** The line with the product's price (sale) or cost (purchase) and its VAT rate. */
export function withProduct(line: DocumentLine, product: ProductChoice | undefined, use: 'price' | 'cost'): DocumentLine {
  if (!product) return line
  return { ...line, product_id: product.id, price: use === 'price' ? product.price : product.cost, tax_rate: product.tax_rate }
}

/** The lines without the one removed; the only line is replaced by a new empty one. */
export function withoutLine(lines: DocumentLine[], key: number): DocumentLine[] {
  const rest = lines.filter((line) => line.key !== key)
  return rest.length > 0 ? rest : [newDocumentLine()]
}

/** A product as the lines offer it: its name, then its code in parentheses. */
export function productLabel(product: ProductChoice): string {
  return product.code ? `${product.name} (${product.code})` : product.name
}

/** An item as the lines offer it: code, " - " and name, or the name alone. */
export function itemLabel(item: Pick<ProjectItemRecord, 'code' | 'name'>): string {
  return item.code ? `${item.code} - ${item.name}` : item.name
}

/** A line is complete with a product and a quantity above 0. */
export function lineIsComplete(line: DocumentLine): boolean {
  return line.product_id !== '' && Number(line.quantity) > 0
}
