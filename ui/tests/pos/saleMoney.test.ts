// The money of a cart: one table of carts with what the screen shows and the sale stores, then
// the discount rules on their own.
import { describe, expect, test } from 'vitest'
import { clampDiscountValue, saleDiscountAmount, saleMoney, type SaleDiscountEntry, type VatRule } from '../../src/pos/saleMoney'
import { buildSalePayload, type SaleDraft } from '../../src/pos/salePayload'
import type { CartLine } from '../../src/pos'

const inclusive: VatRule = { enabled: true, rate: 15, prices_include_tax: true }
const exclusive: VatRule = { enabled: true, rate: 15, prices_include_tax: false }
const off: VatRule = { enabled: false, rate: 15, prices_include_tax: false }
const none: SaleDiscountEntry = { type: 'fixed', value: 0 }

let nextId = 1
const line = (price: number, quantity = 1, extra: Partial<CartLine> = {}): CartLine => ({
  id: nextId++, name: `P${nextId}`, price, quantity, kitchen_note: '', warehouse_id: 1, warehouse_stock: 99, ...extra,
})

function draftOf(lines: CartLine[], discount: SaleDiscountEntry, vat: VatRule, paid: number): SaleDraft {
  return {
    lines, discount, vat, warehouseId: 1, customerId: 7, orderType: 'takeaway', tableName: '', guests: 1,
    paidAmount: paid, paymentMode: 'Cash', paymentNote: '',
  }
}

describe('the money of a cart is one set of figures', () => {
  test.each([
    {
      name: 'inclusive 2 × 57.50',
      lines: () => [line(57.5, 2)], discount: none, vat: inclusive,
      total: 115, tax: 15, shares: [0], taxes: [15], subtotals: [100], netUnit: [50],
    },
    {
      name: 'inclusive, fixed 10 off three 10.00 lines',
      lines: () => [line(10), line(10), line(10)], discount: { type: 'fixed', value: 10 } as SaleDiscountEntry, vat: inclusive,
      total: 20, tax: 2.61, shares: [3.33, 3.33, 3.34], taxes: [0.87, 0.87, 0.87], subtotals: [5.8, 5.8, 5.79],
      netUnit: [5.8, 5.8, 5.791304],
    },
    {
      name: 'exclusive 100',
      lines: () => [line(100)], discount: none, vat: exclusive,
      total: 115, tax: 15, shares: [0], taxes: [15], subtotals: [100], netUnit: [100],
    },
    {
      name: 'VAT off, 2 × 12.50 + 3 × 7.25',
      lines: () => [line(12.5, 2), line(7.25, 3)], discount: none, vat: off,
      total: 46.75, tax: 0, shares: [0, 0], taxes: [0, 0], subtotals: [25, 21.75], netUnit: [12.5, 7.25],
    },
    {
      name: '150 % off counts as 100 %',
      lines: () => [line(40), line(60)], discount: { type: 'percentage', value: 150 } as SaleDiscountEntry, vat: exclusive,
      total: 0, tax: 0, shares: [40, 60], taxes: [0, 0], subtotals: [0, 0], netUnit: [40, 60],
    },
    {
      // Each line stores 2.88, so the sale is 5.76, not the 5.75 of 5.00 + 15 %.
      name: 'exclusive, two products at 2.50',
      lines: () => [line(2.5), line(2.5)], discount: none, vat: exclusive,
      total: 5.76, tax: 0.76, shares: [0, 0], taxes: [0.38, 0.38], subtotals: [2.5, 2.5], netUnit: [2.5, 2.5],
    },
    {
      // The lines store 1.30 + 1.30, so the VAT shown is 2.60, not 2.61 worked out on the whole.
      name: 'inclusive, two products at 10.00',
      lines: () => [line(10), line(10)], discount: none, vat: inclusive,
      total: 20, tax: 2.6, shares: [0, 0], taxes: [1.3, 1.3], subtotals: [8.7, 8.7], netUnit: [8.695652, 8.695652],
    },
  ])('$name', ({ lines, discount, vat, total, tax, shares, taxes, subtotals, netUnit }) => {
    const cart = lines()
    const money = saleMoney(cart, discount, vat)
    expect([money.total, money.tax]).toEqual([total, tax])

    // Paying exactly what the screen shows pays the stored sale in full.
    const payload = buildSalePayload(draftOf(cart, discount, vat, money.total))
    expect(payload.discount).toEqual(shares)
    expect(payload.tax).toEqual(taxes)
    expect(payload.subtotal).toEqual(subtotals)
    expect(payload.net_unit_price).toEqual(netUnit)
    expect(payload.grand_total).toBe(total)
    expect(payload.payment_status).toBe(4)
  })

  test('a line carrying its own rate of 0 pays no VAT while the others use the settings', () => {
    const money = saleMoney([line(100, 1, { tax_rate: 0 }), line(100, 1, { tax_rate: '' })], none, exclusive)
    expect(money.lines.map((l) => [l.taxRate, l.tax])).toEqual([[0, 0], [15, 15]])
    expect(money.total).toBe(215)
  })
})

describe('the sale discount', () => {
  test.each([
    ['fixed within the subtotal', 'fixed', 12.345, 50, 12.35],
    ['fixed above the subtotal', 'fixed', 80, 50, 50],
    ['percentage', 'percentage', 10, 33.33, 3.33],
    ['a negative value', 'percentage', -5, 50, 0],
    ['an empty subtotal', 'fixed', 10, 0, 0],
  ] as const)('%s', (_, type, value, subtotal, amount) => {
    expect(saleDiscountAmount(subtotal, { type, value })).toBe(amount)
  })

  test.each([
    ['percentage', 150, 80, 100],
    ['fixed', 95.555, 80, 80],
    ['fixed', 'abc', 80, 0],
    ['fixed', -3, 80, 0],
    ['fixed', 20, -5, 0],
    ['percentage', 12.345, 80, 12.35],
  ] as const)('leaving the field clamps a %s of %j (subtotal %d) to %d', (type, value, subtotal, clamped) => {
    expect(clampDiscountValue(type, value, subtotal)).toBe(clamped)
  })
})
