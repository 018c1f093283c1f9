// The sample sale that the printer settings' test print sends.
import type { ReceiptPrintOptions, SaleReceipt } from './receiptTypes'

export const TEST_PRINT_OPTIONS: ReceiptPrintOptions = { environment: 'offline', tenantDomain: null }

export function testPrintReceipt(now: string = new Date().toISOString()): SaleReceipt {
  return {
    company: { name: 'ZELVORA POS', vat_number: '300000000000003' },
    sale: {
      id: 1,
      reference_no: 'TEST-PRINT',
      created_at: now,
      total_qty: 1,
      total_price: 10,
      total_tax: 1.5,
      grand_total: 11.5,
      paid_amount: 11.5,
      remaining_amount: 0,
      payment_mode: 'Cash',
    },
    warehouse: { name: 'اختبار الطابعة' },
    customer: { name: 'عميل نقدي' },
    items: [
      {
        id: 1,
        product_id: 1,
        name: 'منتج تجريبي للطباعة',
        code: 'TEST',
        qty: 1,
        net_unit_price: 10,
        tax_rate: 15,
        tax: 1.5,
        total: 11.5,
      },
    ],
    payments: [{ id: 1, amount: 11.5, paying_method: 'Cash' }],
    payment_methods: ['Cash'],
    currency: 'SAR',
  }
}
