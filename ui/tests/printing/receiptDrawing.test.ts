// What the receipts draw, recorded by a fake 2D context: every text with its position, font and
// alignment, every filled rectangle, and each surface's size. The pictures themselves are checked
// in the real browser (tests/e2e/printing.test.ts); here the sections and their order are.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { renderSaleReceipt } from '../../src/printing/saleReceipt'
import { renderReturnReceipt } from '../../src/printing/returnReceipt'
import { renderDebitNoteReceipt } from '../../src/printing/debitNoteReceipt'
import type { DebitNoteReceipt, ReturnReceipt, SaleReceipt, SaleReceiptItem } from '../../src/printing/receiptTypes'
import { useHijriArabicDefault } from '../support/hijriDefault'

interface DrawnText {
  text: string
  x: number
  y: number
  font: string
  align: CanvasTextAlign
  direction: CanvasDirection
}

interface Surface {
  width: number
  height: number
  texts: DrawnText[]
  rects: Array<{ x: number; y: number; w: number; h: number; fill: string }>
}

let surfaces: Surface[]

// Each canvas gets a context that records what is drawn on it; a text is 10 dots per character.
function recordingContext(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const surface: Surface = { width: canvas.width, height: canvas.height, texts: [], rects: [] }
  surfaces.push(surface)
  const state = { fillStyle: '#000000', font: '10px sans-serif', textAlign: 'start', direction: 'inherit', textBaseline: 'alphabetic' }
  const ctx = {
    ...state,
    strokeStyle: '#000000',
    lineWidth: 1,
    fillText(text: string, x: number, y: number) {
      surface.texts.push({ text, x, y, font: ctx.font, align: ctx.textAlign as CanvasTextAlign, direction: ctx.direction as CanvasDirection })
    },
    fillRect(x: number, y: number, w: number, h: number) {
      surface.rects.push({ x, y, w, h, fill: String(ctx.fillStyle) })
    },
    measureText: (text: string) => ({ width: Array.from(text).length * 10 }),
    drawImage() {},
    save() {},
    restore() {},
    setLineDash() {},
    beginPath() {},
    moveTo() {},
    lineTo() {},
    stroke() {},
  }
  return ctx as unknown as CanvasRenderingContext2D
}

beforeEach(() => {
  surfaces = []
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
    return recordingContext(this)
  } as never)
})
afterEach(() => vi.restoreAllMocks())

// What was drawn, over the first surface and the taller ones it grew into; the picture handed out.
const drawing = () => ({ texts: surfaces.flatMap((s) => s.texts), rects: surfaces.flatMap((s) => s.rects) })
const picture = () => surfaces[surfaces.length - 1]
const texts = () => drawing().texts.map((t) => t.text)
const find = (text: string) => drawing().texts.find((t) => t.text === text)
const startingWith = (prefix: string) => drawing().texts.filter((t) => t.text.startsWith(prefix))
// The QR code's dark modules: black squares drawn inside the centred QR square.
const qrModules = (side: number, width: number) =>
  drawing().rects.filter((r) => r.fill === '#000000' && r.x >= Math.floor((width - side) / 2) && r.w < side / 10)

const item = (over: Partial<SaleReceiptItem> = {}): SaleReceiptItem => ({
  name: 'قهوة عربية', code: 'C-1', qty: 2, net_unit_price: 10, total: 20, tax: 3, tax_rate: 15, imei_number: '356938035643809', ...over,
})
const vatCompany = { name: 'مؤسسة الورد', vat_number: '310122393500003', is_vat_registered: true }
const plainCompany = { name: 'مؤسسة الورد', vat_number: '310122393500003', is_vat_registered: false }

function sale(company: SaleReceipt['company'], over: Partial<SaleReceipt> = {}): SaleReceipt {
  return {
    company,
    sale: { reference_no: 'INV-000123', created_at: '2026-12-31T09:05:00Z', total_price: 20, total_tax: 3, grand_total: 23, paid_amount: 23 },
    items: [item()],
    payments: [{ paying_method: 'cash', amount: 23 }],
    qr: 'AQ1test-qr-text',
    ...over,
  }
}

describe('sale receipt drawing', () => {
  it('lays out a VAT receipt: centred heading, right labels and left values, line tax, VAT total and QR', async () => {
    await renderSaleReceipt(sale(vatCompany), '58mm')
    const title = find('فاتورة ضريبية مبسطة')!
    expect(title).toMatchObject({ x: 192, align: 'center', direction: 'rtl', font: '700 21px Tajawal, Arial, sans-serif' })
    expect(find('مؤسسة الورد')).toMatchObject({ x: 192, align: 'center', font: '700 27px Tajawal, Arial, sans-serif' })
    expect(find('الرقم الضريبي: 310122393500003')).toMatchObject({ align: 'center', font: '400 16px Tajawal, Arial, sans-serif' })
    const label = find('إجمالي ضريبة القيمة المضافة')!
    const value = find('3.00 SAR')!
    expect(label).toMatchObject({ x: 370, align: 'right', direction: 'rtl' })
    expect(drawing().texts.filter((t) => t.y === label.y).map((t) => t.text)).toEqual(['إجمالي ضريبة القيمة المضافة', '3.00 SAR'])
    expect(value).toMatchObject({ x: 14, align: 'left', direction: 'ltr' })
    expect(find('ضريبة 15%')).toMatchObject({ font: '400 16px Tajawal, Arial, sans-serif' })
    expect(find('رمز الفاتورة الإلكترونية')).toBeDefined()
    expect(qrModules(180, 384).length).toBeGreaterThan(50)
    expect(find('IMEI: 356938035643809')).toMatchObject({ align: 'right', x: 370 })
  })

  it('gives a receipt of a business without VAT its own title and no VAT number, tax rows or QR', async () => {
    await renderSaleReceipt(sale(plainCompany), '58mm')
    expect(texts()).toContain('فاتورة مبيعات')
    expect(texts()).not.toContain('فاتورة ضريبية مبسطة')
    expect(startingWith('الرقم الضريبي:')).toEqual([])
    expect(startingWith('ضريبة ')).toEqual([])
    expect(texts()).not.toContain('إجمالي ضريبة القيمة المضافة')
    expect(texts()).not.toContain('رمز الفاتورة الإلكترونية')
    expect(qrModules(180, 384)).toEqual([])
  })

  it('keeps its sections in order and ends 40 dots below the last line', async () => {
    await renderSaleReceipt(sale(vatCompany), '80mm')
    const order = ['مؤسسة الورد', 'فاتورة ضريبية مبسطة', 'رقم الفاتورة: INV-000123', 'الصنف', 'قهوة عربية', 'المجموع قبل الضريبة',
      'المدفوع', 'نقدي', 'رمز الفاتورة الإلكترونية', 'شكرًا لتسوقكم', 'ZELVORA POS']
    const ys = order.map((text) => find(text)!.y)
    expect([...ys].sort((a, b) => a - b)).toEqual(ys)
    const last = find('ZELVORA POS')!
    expect(picture().width).toBe(576)
    expect(picture().height).toBe(last.y + 19 + 10 + 40)
  })

  it('writes the date in the Gregorian calendar on an engine whose Arabic is Hijri', async () => {
    useHijriArabicDefault()
    await renderSaleReceipt(sale(vatCompany), '58mm')
    const [date] = startingWith('التاريخ: ')
    expect(date.text).toContain('٢٠٢٦')
    expect(date.text).not.toContain('هـ')
  })
})

describe('return receipt drawing', () => {
  const ret = (company: ReturnReceipt['company']): ReturnReceipt => ({
    company,
    sale_return: { reference_no: 'CRN-000004', sale_reference_no: 'INV-000123', created_at: '2026-12-31T09:05:00Z', total_price: 20, total_tax: 3, grand_total: 23, refund_method: 'cash' },
    items: [item()],
    qr: 'AQ1credit-note',
  })

  it('titles a credit note on a VAT receipt, with its tax rows and QR, and never prints an IMEI', async () => {
    await renderReturnReceipt(ret(vatCompany), '58mm')
    expect(texts()).toContain('إشعار دائن - مرتجع مبيعات')
    expect(texts()).toContain('ضريبة 15%')
    expect(texts()).toContain('إجمالي ضريبة القيمة المضافة')
    expect(texts()).toContain('رمز الإشعار الدائن الإلكتروني')
    expect(qrModules(180, 384).length).toBeGreaterThan(50)
    expect(startingWith('IMEI')).toEqual([])
  })

  it('draws a return of a business without VAT with its own title, no tax rows and no QR', async () => {
    await renderReturnReceipt(ret(plainCompany), '58mm')
    expect(texts()).toContain('إيصال مرتجع مبيعات')
    expect(texts()).not.toContain('إشعار دائن - مرتجع مبيعات')
    expect(startingWith('ضريبة ')).toEqual([])
    expect(texts()).not.toContain('رمز الإشعار الدائن الإلكتروني')
    expect(qrModules(180, 384)).toEqual([])
  })
})

describe('debit-note receipt drawing', () => {
  const note = (company: DebitNoteReceipt['company'], items: SaleReceiptItem[]): DebitNoteReceipt => ({
    company,
    debit_note: { reference_no: 'DBN-000002', sale_reference_no: 'INV-000123', created_at: '2026-12-31T09:05:00Z', reason: 'تصحيح', payment_method: 'cash', total_price: 20, total_tax: 3, grand_total: 23 },
    items,
  })

  it('titles a VAT debit note and one of a business without VAT apart', async () => {
    await renderDebitNoteReceipt(note(vatCompany, [item()]), '58mm')
    expect(texts()).toContain('إشعار مدين')
    expect(texts()).toContain('ضريبة القيمة المضافة')
    surfaces = []
    await renderDebitNoteReceipt(note(plainCompany, [item()]), '58mm')
    expect(texts()).toContain('إيصال إشعار مدين')
    expect(texts()).not.toContain('ضريبة القيمة المضافة')
    expect(startingWith('IMEI')).toEqual([])
  })

  it('keeps the blank rest of a surface of the normal height', async () => {
    await renderDebitNoteReceipt(note(plainCompany, [item()]), '58mm')
    expect(picture()).toMatchObject({ width: 384, height: 975 })
  })

  it('ends a surface that had to grow at its content', async () => {
    const items = Array.from({ length: 45 }, (_, i) => item({ name: `صنف رقم ${i + 1} باسم طويل يلتف على سطرين في الإيصال` }))
    const canvas = await renderDebitNoteReceipt(note(vatCompany, items), '58mm')
    const last = drawing().texts.reduce((a, b) => (b.y > a.y ? b : a))
    expect(last.text).toBe('شكرًا لتعاملكم معنا')
    expect(canvas.height).toBeGreaterThan(650 + 45 * 105 + 220)
    expect(canvas.height).toBeLessThanOrEqual(last.y + 16 + 10 + 40)
  })
})
