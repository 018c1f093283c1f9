import { describe, expect, it } from 'vitest'
import {
  cardDataLine,
  formatMoney,
  formatReceiptDate,
  paymentMethodLabel,
  receiptLayoutFor,
  wrapText,
} from '../../src/printing/receiptFormat'
import { debitNoteReceiptHeight } from '../../src/printing/debitNoteReceipt'
import { saleReceiptHeight } from '../../src/printing/saleReceipt'

describe('receipt formatting', () => {
  it.each([
    [12.5, '12.50'], ['7', '7.00'], [undefined, '0.00'], [null, '0.00'], ['abc', '0.00'],
    [Infinity, '0.00'], [0, '0.00'], [-3.456, '-3.46'],
  ])('money %s -> %s', (value, text) => expect(formatMoney(value)).toBe(text))

  it.each([
    ['  CASH ', 'نقدي'], ['card', 'بطاقة'], ['Credit Card', 'بطاقة'], ['mada', 'مدى'],
    ['terminal', 'جهاز الدفع'], ['bank', 'تحويل بنكي'], ['Bank Transfer', 'تحويل بنكي'],
    ['Gift Card', 'Gift Card'], [' Deposit ', ' Deposit '], ['', 'الدفع'], [undefined, 'الدفع'],
  ])('payment method %j -> %s', (method, label) => expect(paymentMethodLabel(method)).toBe(label))

  it('leaves out an empty date and prints a non-date as it is', () => {
    expect(formatReceiptDate('')).toBe('')
    expect(formatReceiptDate(undefined)).toBe('')
    expect(formatReceiptDate('غدًا')).toBe('غدًا')
    expect(formatReceiptDate('2025-01-02T10:00:00Z')).not.toBe('2025-01-02T10:00:00Z')
  })

  it.each([
    ['************1234', 'mada', 'mada •••• 1234'],
    ['4111 11** **** 9876', '', '•••• 9876'],
    ['****', 'VISA', 'VISA'],
    [undefined, undefined, ''],
  ])('card line of %j', (pan, scheme, line) => expect(cardDataLine(scheme, pan)).toBe(line))

  it('wraps by words and breaks a word wider than the line by code points', () => {
    const chars = (s: string) => Array.from(s).length
    const cases: Array<[string, number, string[]]> = [
      ['', 10, []],
      ['  one two  three ', 7, ['one two', 'three']],
      ['abcdefghij xy', 4, ['abcd', 'efgh', 'ij', 'xy']],
      ['ab 😀😀😀😀😀', 3, ['ab', '😀😀😀', '😀😀']],
    ]
    for (const [text, limit, lines] of cases) expect(wrapText(text, limit, chars)).toEqual(lines)
  })

  it('lays out 58 mm as 384 dots and anything else as 576', () => {
    expect(receiptLayoutFor('58mm')).toMatchObject({ width: 384, padding: 14, contentWidth: 356, qrSize: 180 })
    for (const w of ['80mm', '58MM', undefined]) expect(receiptLayoutFor(w)).toMatchObject({ width: 576, contentWidth: 528, qrSize: 220 })
  })

  it('estimates the surfaces', () => {
    const narrow = receiptLayoutFor('58mm')
    const wide = receiptLayoutFor('80mm')
    expect(debitNoteReceiptHeight({ items: [{}] }, narrow)).toBe(975)
    // The QR allowance counts on a debit note even when it is not VAT-registered.
    expect(debitNoteReceiptHeight({ items: [{}], qr: 'x' }, narrow)).toBe(975 + 180 + 80)
    expect(saleReceiptHeight({}, narrow)).toBe(700)
    const busy = { items: [{}, {}, {}, {}], customer: { name: 'a', phone_number: '1', tax_no: '2' }, warehouse: { address: 'x' },
      payments: [{ nearpay: {} }], company: { is_vat_registered: true }, qr: 'q' }
    expect(saleReceiptHeight(busy, wide)).toBe(610 + 4 * 120 + 34 + 28 + 34 + 68 + 34 + 3 * 28 + 220 + 100 + 150)
  })
})
