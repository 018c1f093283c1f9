// The refusals before a sale come in a fixed order: each case below fixes the earlier ones, so the
// table walks the order one refusal at a time.
import { describe, expect, test } from 'vitest'
import { paymentOpeningRefusal, saleRefusal, type SaleCheckInput } from '../../src/pos/saleChecks'
import type { CartLine } from '../../src/pos'

const tea: CartLine = { id: 1, name: 'Tea', price: 10, quantity: 3, kitchen_note: '', warehouse_id: 1, warehouse_stock: 5 }
const repair: CartLine = { id: 2, name: 'Repair', type: 'Service Installments', price: 50, quantity: 9, kitchen_note: '', warehouse_id: 1, warehouse_stock: 0 }

const ok: SaleCheckInput = {
  lines: [tea, repair],
  warehouseId: 1,
  currentStock: (l) => (l.id === 1 ? 5 : 0),
  lineName: (l) => String(l.name),
  customerId: 7,
  paidAmount: 80,
  paymentMode: 'Cash',
  total: 80,
}

describe('confirming a sale', () => {
  test.each([
    ['an empty cart', { lines: [], warehouseId: null, customerId: null }, { key: 'pos.msg096' }],
    ['no warehouse', { warehouseId: null, customerId: null }, { key: 'pos.msg071' }],
    ['no customer', { customerId: null, warehouseId: 2 }, { key: 'pos.msg099' }],
    ['a line of another warehouse', { warehouseId: 2, currentStock: (): number => 0 }, { key: 'pos.msg100' }],
    ['a line beyond the stock now', { currentStock: (): number => 2, paidAmount: -1 }, { key: 'pos.insufficientProductQuantity', values: { p1: 'Tea' } }],
    ['a negative payment', { paidAmount: -1 }, { key: 'pos.msg101' }],
    ['cash short by a halala', { paidAmount: 79.99 }, { key: 'pos.msg102' }],
    ['cash in full', {}, null],
    ['card with any amount of 0 or more', { paymentMode: 'Credit Card', paidAmount: 0 }, null],
  ] as const)('%s', (_, changes, refusal) => {
    expect(saleRefusal({ ...ok, ...changes } as SaleCheckInput)).toEqual(refusal)
  })
})

describe('opening the payment', () => {
  test.each([
    ['an empty cart', { lines: [], warehouseId: null }, { key: 'pos.msg096' }],
    ['no warehouse', { warehouseId: null }, { key: 'pos.msg067' }],
    ['a line of another warehouse', { warehouseId: 2 }, { key: 'pos.msg097' }],
    ['a line beyond the stock', { currentStock: (): number => 2 }, { key: 'pos.insufficientProductQuantity', values: { p1: 'Tea' } }],
    ['a service beyond any stock', {}, null],
  ] as const)('%s', (_, changes, refusal) => {
    expect(paymentOpeningRefusal({ ...ok, ...changes } as SaleCheckInput)).toEqual(refusal)
  })
})
