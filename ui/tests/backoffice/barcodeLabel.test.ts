// Barcode labels: the Code 128 symbols of a text, the bars they draw (read back by zbarimg from a
// bitmap of the bars), the label's size and module width per paper, and the copies clamp.
import { spawnSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { describe, expect, test } from 'vitest'
import { CODE128_PATTERNS, code128Widths, encodeCode128 } from '../../src/backoffice/products/code128'
import arProducts from '../../src/frame/i18n/ar/products'
import enProducts from '../../src/frame/i18n/en/products'
import { barLayout, labelCopies, labelGeometry, labelText } from '../../src/backoffice/products/barcodeLabel'

const modules = (text: string) => code128Widths(encodeCode128(text)).reduce((a, b) => a + b, 0)

describe('Code 128', () => {
  test.each([
    ['12345678', [105, 12, 34, 56, 78, 47, 106]],
    ['ABC', [104, 33, 34, 35, 1, 106]],
    [' 0012 ', [105, 0, 12, 26, 106]],
    ['123', [104, 17, 18, 19, 8, 106]],
    ['a-Z ~', [104, 65, 13, 58, 0, 94, 15, 106]],
  ])('%j gives %j', (text, symbols) => {
    expect(encodeCode128(text)).toEqual(symbols)
  })

  test.each([
    ['', 'noBarcode', 'لا يوجد باركود لهذا المنتج.', 'This product has no barcode.'],
    ['   ', 'noBarcode', 'لا يوجد باركود لهذا المنتج.', 'This product has no barcode.'],
    ['قهوة', 'unsupported', 'الباركود يحتوي على أحرف غير مدعومة. استخدم أرقام أو أحرف إنجليزية.', 'Barcode contains unsupported characters. Use numbers or English characters.'],
    ['AB\tC', 'unsupported', 'الباركود يحتوي على أحرف غير مدعومة. استخدم أرقام أو أحرف إنجليزية.', 'Barcode contains unsupported characters. Use numbers or English characters.'],
  ])('%j is refused with its text in both languages', (text, key, ar, en) => {
    expect(() => encodeCode128(text)).toThrow(expect.objectContaining({ key: `products.label.${key}` }))
    expect([arProducts.label[key as 'noBarcode'], enProducts.label[key as 'noBarcode']]).toEqual([ar, en])
  })

  test('every pattern has three bars and three spaces over 11 modules; the stop has 13', () => {
    expect(CODE128_PATTERNS).toHaveLength(107)
    expect(new Set(CODE128_PATTERNS).size).toBe(107)
    for (const pattern of CODE128_PATTERNS.slice(0, 106)) {
      expect([pattern.length, [...pattern].reduce((a, b) => a + Number(b), 0)]).toEqual([6, 11])
    }
    expect(CODE128_PATTERNS[106]).toBe('2331112')
  })

  test('the bars of every character of set B and every digit pair of set C read back with zbarimg', () => {
    const dir = mkdtempSync(join(tmpdir(), 'code128-'))
    try {
      const printable = Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i)).join('')
      // the ends of a symbol are trimmed, so spaces go inside; digits alone would switch to set C
      const texts = [
        `A${printable.slice(0, 30)}Z`,
        `A${printable.slice(30, 60)}Z`,
        `A${printable.slice(60)}Z`,
        Array.from({ length: 50 }, (_, i) => String(i).padStart(2, '0')).join(''),
        Array.from({ length: 50 }, (_, i) => String(50 + i)).join(''),
      ]
      for (const [n, text] of texts.entries()) {
        const widths = code128Widths(encodeCode128(text))
        const quiet = 20
        const width = widths.reduce((a, b) => a + b, 0) * 2 + 2 * quiet
        const height = 60
        const row = Array<number>(width).fill(0)
        let x = quiet
        widths.forEach((w, i) => {
          for (let k = 0; k < 2 * w; k++) row[x + k] = i % 2 === 0 ? 1 : 0
          x += 2 * w
        })
        const pbm = join(dir, `${n}.pbm`)
        writeFileSync(pbm, `P1\n${width} ${height}\n${Array.from({ length: height }, () => row.join(' ')).join('\n')}\n`)
        const read = spawnSync('zbarimg', ['--quiet', '--raw', '-Sdisable', '-Scode128.enable', pbm], { encoding: 'utf8' })
        expect(read.stdout.replace(/\n$/, ''), read.stderr).toBe(text)
      }
    } finally {
      rmSync(dir, { recursive: true, force: true })
    }
  })
})

describe('the label', () => {
  test('58 mm is 384 × 292 dots, 80 mm 576 × 338', () => {
    expect([labelGeometry('58mm'), labelGeometry('80mm')].map((g) => [g.width, g.height, g.barsTop, g.barsHeight, g.textLine])).toEqual([
      [384, 292, 78, 104, 202],
      [576, 338, 90, 124, 238],
    ])
  })

  test.each([
    // 12 digits: set C, 6 data symbols, 101 modules
    ['123456789012', '58mm', 101, 2, 91],
    ['123456789012', '80mm', 101, 3, 136],
    // 13 digits: set B, 13 data symbols, 178 modules
    ['1234567890123', '58mm', 178, 1, 103],
    // wider than the paper even at 1-dot modules: drawn from a negative start, cut at the edges
    ['ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH', '58mm', 409, 1, -13],
  ] as const)('%j on %s: %i modules of %i dots from x = %i', (text, paper, total, moduleWidth, startX) => {
    const g = labelGeometry(paper)
    expect(modules(text)).toBe(total)
    expect(barLayout(total, g.width, g.sideMargin)).toEqual({ moduleWidth, startX })
  })

  test.each([
    [25, 20],
    [0, 1],
    [3.9, 3],
    [-2, 1],
    ['abc', 1],
  ])('%j labels print %i jobs', (entry, copies) => {
    expect(labelCopies(entry)).toBe(copies)
  })

  test('encodes the barcode, else the code', () => {
    expect([labelText({ barcode: ' 628100 ', code: 'P1' }), labelText({ barcode: '', code: 'P1' })]).toEqual(['628100', 'P1'])
  })
})
