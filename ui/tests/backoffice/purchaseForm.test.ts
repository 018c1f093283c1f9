// The new-purchase form: its preview is what the service stores, its checks run in the page's
// order, and the only line cannot be removed.
import { describe, expect, test } from 'vitest'
import { useBackOfficeDb } from './backOffice'
import { addProduct } from '../pos/catalogue'
import { createPurchase } from '../../src/backoffice'
import {
  emptyPurchaseLine,
  newPurchaseForm,
  purchaseFormProblem,
  purchaseInputOf,
  purchasePreview,
  withoutLine,
  type PurchaseForm,
} from '../../src/backoffice/purchases/purchaseForm'

const db = useBackOfficeDb()
const form = (extra: Partial<PurchaseForm> = {}): PurchaseForm => ({
  ...newPurchaseForm([{ id: 1, name: 'Main' }], new Date('2026-05-06T22:30:00Z')),
  ...extra,
})

describe('the new-purchase form', () => {
  test('opens on the first warehouse, today by the UTC clock, received, one empty line', () => {
    expect(form()).toEqual({
      supplier_id: null, warehouse_id: 1, invoice_no: '', invoice_date: '2026-05-06', purchase_status: 'received',
      paid_amount: 0, discount: 0, notes: '', lines: [{ product_id: null, quantity: 1, unit_cost: 0, discount: 0, tax_rate: 15 }],
    })
    expect(newPurchaseForm([]).warehouse_id).toBeNull()
  })

  test('the preview is what the service stores, negative entries counting as 0', async () => {
    addProduct(db.env.shell.sqlite(), { id: 1, name: 'Flour' })
    addProduct(db.env.shell.sqlite(), { id: 2, name: 'Salt' })
    const entered = form({
      discount: 2.5,
      paid_amount: 20,
      lines: [
        { product_id: 1, quantity: 3, unit_cost: 9.99, discount: -4, tax_rate: 15 },
        { product_id: 2, quantity: 0.5, unit_cost: 7, discount: 1, tax_rate: -15 },
      ],
    })
    const preview = purchasePreview(entered)
    const stored = await createPurchase(purchaseInputOf(entered, preview))
    const { lines, paidAboveTotal, items_discount, ...totals } = preview
    expect([paidAboveTotal, items_discount]).toEqual([false, 1])
    expect(totals).toEqual({
      subtotal: stored.subtotal, discount: stored.discount, tax_total: stored.tax_total, grand_total: stored.grand_total,
      paid_amount: stored.paid_amount, due_amount: stored.due_amount, payment_status: stored.payment_status,
    })
    expect(lines.map((l) => l.subtotal)).toEqual([3 * 9.99 * 1.15, 2.5])
  })

  test('a total shown as 11.49 is paid by 11.49; a cent more is refused', () => {
    const entered = form({ lines: [{ ...emptyPurchaseLine(), product_id: 1, unit_cost: 9.99 }], paid_amount: 11.49 })
    expect(purchasePreview(entered).payment_status).toBe('paid')
    expect(purchaseFormProblem(entered, purchasePreview(entered))).toBeNull()
    const over = { ...entered, paid_amount: 11.5 }
    expect(purchaseFormProblem(over, purchasePreview(over))).toBe('purchases.paidGreaterThanTotalError')
  })

  test.each([
    [{ warehouse_id: null, lines: [] }, 'purchases.chooseWarehouseError'],
    [{ lines: [] }, 'purchases.addOneItemError'],
    [{ lines: [{ ...emptyPurchaseLine(), product_id: 1 }, emptyPurchaseLine()] }, 'purchases.chooseAllItemsError'],
    [{ lines: [{ ...emptyPurchaseLine(), product_id: 1, quantity: 0, unit_cost: -1 }] }, 'purchases.quantityGreaterThanZeroError'],
    [{ lines: [{ ...emptyPurchaseLine(), product_id: 1, unit_cost: -1 }] }, 'purchases.invalidCostError'],
  ])('%j stops at %s', (extra, key) => {
    const entered = form(extra as Partial<PurchaseForm>)
    expect(purchaseFormProblem(entered, purchasePreview(entered))).toBe(key)
  })

  test('removing the only line leaves a fresh one; an emptied date and blank texts are sent as null', () => {
    const lines = [{ ...emptyPurchaseLine(), product_id: 4, quantity: 9 }]
    expect(withoutLine(lines, 0)).toEqual([emptyPurchaseLine()])
    expect(withoutLine([...lines, emptyPurchaseLine()], 1)).toEqual(lines)
    const entered = form({ invoice_date: '', invoice_no: '  ', notes: ' ', lines })
    expect(purchaseInputOf(entered, purchasePreview(entered))).toMatchObject({
      invoice_date: null, invoice_no: null, notes: null, supplier_id: null,
    })
  })
})
