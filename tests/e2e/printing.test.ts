// Receipts printed by the real page through the real binary into a private CUPS queue.
import { spawnSync } from 'node:child_process'
import { mkdirSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { binary, jobToPbm, openPrintingPage, type PrintingPage, type PrintingWindow } from './printing/printingPage'

const HEAD_80 = [0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, 0x48, 0x00]
const HEAD_58 = [0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, 0x30, 0x00]
const TAIL = [0x0a, 0x0a, 0x0a, 0x0a, 0x1d, 0x56, 0x00]
const pictures = join(dirname(binary), 'printing-receipts')

let fx: PrintingPage

// Saves the job's picture for people to look at, and answers the PNG's path.
function savePicture(job: Buffer, name: string): string {
  mkdirSync(pictures, { recursive: true })
  const pbm = join(pictures, `${name}.pbm`)
  const png = join(pictures, `${name}.png`)
  writeFileSync(pbm, jobToPbm(job))
  const converted = spawnSync('/usr/bin/convert', [pbm, png], { encoding: 'utf8' })
  expect(converted.status, converted.stderr).toBe(0)
  return png
}

async function testPrintFromPanel(printer: string, paper: '58mm' | '80mm'): Promise<void> {
  const { page } = fx
  await page.evaluate(() => {
    document.getElementById('printer-host')?.remove()
    const host = document.createElement('div')
    host.id = 'printer-host'
    document.body.append(host)
    ;(window as PrintingWindow).zelvoraPrinting.mountPrinterPanel(host)
  })
  const panel = page.locator('#printer-host')
  await expect.poll(() => panel.locator('[data-test=printer-name] option').allTextContents()).toContain(printer)
  await panel.locator('[data-test=printer-name]').selectOption(printer)
  await panel.locator('[data-test=paper-width]').selectOption(paper)
  await panel.locator('[data-test=printer-test]').click()
  await expect.poll(() => panel.locator('[data-test=printer-success]').count()).toBe(1)
}

beforeAll(async () => {
  fx = await openPrintingPage(['receipt80', 'receipt58'])
})
afterAll(async () => {
  await fx?.close()
})

describe('receipt printing in the real page', () => {
  it.each([
    { printer: 'receipt80', paper: '80mm' as const, head: HEAD_80, width: 576 },
    { printer: 'receipt58', paper: '58mm' as const, head: HEAD_58, width: 384 },
  ])('the settings test print reaches the $paper queue as one raster job', async ({ printer, paper, head, width }) => {
    await testPrintFromPanel(printer, paper)
    const job = await fx.delivered(printer)
    expect(fx.completedJobs(printer)).toBe(1)
    expect([...job.subarray(0, 11)]).toEqual(head)
    expect([...job.subarray(-7)]).toEqual(TAIL)
    const height = job[11] + 256 * job[12]
    expect(job.length).toBe(13 + (width / 8) * height + 7)
    const png = savePicture(job, `test-print-${paper}`)
    const size = spawnSync('/usr/bin/identify', ['-format', '%w %h', png], { encoding: 'utf8' }).stdout
    expect(size).toBe(`${width} ${height}`)
  })

  it.each(['sale', 'return', 'debit'] as const)('the QR code of a %s receipt decodes back to its text', async (kind) => {
    const qr = 'AQ1aZWx2b3JhIFBPUwIPMzAwMDAwMDAwMDAwMDAzAxQyMDI1LTAxLTAyVDEwOjAwOjAwWgQFMTEuNTAFBDEuNTA='
    const receipt = {
      company: { name: 'متجر الاختبار', vat_number: '300000000000003', is_vat_registered: true },
      items: [{ name: 'قهوة عربية', qty: 2, net_unit_price: 5, unit_price: 5, tax: 1.5, tax_rate: 15 }],
      sale: { reference_no: 'INV-000001', grand_total: 11.5 },
      sale_return: { reference_no: 'CRN-000001', grand_total: 11.5 },
      debit_note: { reference_no: 'DBN-000001', grand_total: 11.5 },
      qr,
      currency: 'SAR',
    }
    const job = await fx.renderedJob(kind, receipt, '80mm')
    const png = savePicture(Buffer.from(job), `qr-${kind}-80mm`)
    const decoded = spawnSync('zbarimg', ['--raw', '-q', png], { encoding: 'utf8' })
    expect(decoded.stdout.trim()).toBe(qr)
  })

  it('a 58 mm receipt of 30 items outgrows its estimate and still ends 40 blank rows below its last line', async () => {
    const items = Array.from({ length: 30 }, (_, i) => ({ name: `صنف ${i + 1}`, code: `C${i}`, qty: 1, net_unit_price: 10, tax: 1.5, tax_rate: 15 }))
    const receipt = { company: { is_vat_registered: true }, items, sale: { grand_total: 345 } }
    const job = Buffer.from(await fx.renderedJob('sale', receipt, '58mm'))
    savePicture(job, 'sale-30-items-58mm')
    const height = job[11] + 256 * job[12]
    const row = (y: number) => job.subarray(13 + 48 * y, 13 + 48 * (y + 1))
    const inked = (y: number) => row(y).some((b) => b !== 0)
    // The estimate for 30 items is 510 + 30 x 100 + 150 = 3660 rows; the content takes more.
    expect(height).toBeGreaterThan(3660)
    expect(Array.from({ length: 30 }, (_, i) => inked(height - 1 - i)).some(Boolean)).toBe(false)
    expect(Array.from({ length: 30 }, (_, i) => inked(height - 41 - i)).some(Boolean)).toBe(true)
  })
})
