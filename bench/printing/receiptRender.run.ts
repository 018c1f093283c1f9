// bench/page.sh printing: draws and encodes a 30-line 80 mm VAT receipt with a QR code in the real page, many times, and
// reports the median. A receipt should be on its way well under a quarter of a second.
import { afterAll, beforeAll, test } from 'vitest'
import { openPrintingPage, type PrintingPage, type PrintingWindow } from '../../tests/e2e/printing/printingPage'

const RUNS = 30
const WARM_UP = 5

let fx: PrintingPage

beforeAll(async () => {
  fx = await openPrintingPage([])
})
afterAll(async () => {
  await fx?.close()
})

test('renders and encodes a 30-line 80 mm receipt with a QR code', async () => {
  const times = await fx.page.evaluate(
    async ({ runs, warmUp }) => {
      const items = Array.from({ length: 30 }, (_, i) => ({
        name: `صنف رقم ${i + 1} من قائمة المشروبات الساخنة`,
        code: `P${1000 + i}`,
        qty: 1 + (i % 3),
        net_unit_price: 4.35 + i,
        tax_rate: 15,
        tax: 0.65,
        total: 5 + i,
      }))
      const receipt = {
        company: { name: 'مقهى الاختبار', vat_number: '300000000000003', is_vat_registered: true },
        warehouse: { name: 'الفرع الرئيسي', address: 'الرياض - حي العليا', phone: '0110000000' },
        sale: { reference_no: 'INV-000042', created_at: new Date().toISOString(), total_price: 500, total_tax: 75, grand_total: 575, paid_amount: 575 },
        customer: { name: 'عميل نقدي' },
        items,
        payments: [{ paying_method: 'Cash', amount: 575 }],
        qr: 'AQ1aZWx2b3JhIFBPUwIPMzAwMDAwMDAwMDAwMDAzAxQyMDI1LTAxLTAyVDEwOjAwOjAwWgQFNTc1LjAwBQQ3NS4wMA==',
        currency: 'SAR',
      }
      const p = (window as PrintingWindow).zelvoraPrinting
      const out: number[] = []
      for (let i = 0; i < warmUp + runs; i++) {
        const start = performance.now()
        await p.renderedJob('sale', receipt, '80mm')
        if (i >= warmUp) out.push(performance.now() - start)
      }
      return out
    },
    { runs: RUNS, warmUp: WARM_UP },
  )
  times.sort((a, b) => a - b)
  const median = (times[(RUNS - 1) >> 1] + times[RUNS >> 1]) / 2
  console.log(`receipt 80mm, 30 lines + QR, render + encode: median ${median.toFixed(1)} ms over ${RUNS} runs (min ${times[0].toFixed(1)}, max ${times[RUNS - 1].toFixed(1)})`)
})
