import { describe, expect, it } from 'vitest'
import { CASH_DRAWER_PULSE, canvasToEscPosRaster } from '../../src/printing/escPosRaster'
import { BLACK, WHITE, picture, type Rgba } from './pictures'

const HEAD = [0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00]
const TAIL = [0x0a, 0x0a, 0x0a, 0x0a, 0x1d, 0x56, 0x00]

describe('raster job', () => {
  it('encodes a tiny image: header, sizes low byte first, MSB-left dots, trailer', () => {
    // 10 x 2: row 0 has dots at x 0 and 9, row 1 at x 1..8.
    const img = picture(10, 2, (x, y) => ((y === 0 ? x === 0 || x === 9 : x >= 1 && x <= 8) ? BLACK : WHITE))
    expect(canvasToEscPosRaster(img)).toEqual([
      ...HEAD, 2, 0, 2, 0,
      0b1000_0000, 0b0100_0000,
      0b0111_1111, 0b1000_0000,
      ...TAIL,
    ])
  })

  it.each([
    { width: 384, height: 1200, head: [48, 0, 0xb0, 0x04], length: 48 * 1200 + 20 },
    { width: 576, height: 300, head: [72, 0, 0x2c, 0x01], length: 72 * 300 + 20 },
    { width: 100, height: 1, head: [13, 0, 1, 0], length: 13 + 20 },
  ])('sizes a $width x $height picture', ({ width, height, head, length }) => {
    const job = canvasToEscPosRaster(picture(width, height, () => BLACK))
    expect(job.slice(9, 13)).toEqual(head)
    expect(job).toHaveLength(length)
    // The last byte of a 100-dot row carries 4 dots in its high bits.
    if (width === 100) expect(job[13 + 12]).toBe(0xf0)
  })

  it.each<[string, Rgba, number]>([
    ['grey 164', [164, 164, 164, 255], 0x80],
    ['grey 165', [165, 165, 165, 255], 0],
    ['transparent black', [0, 0, 0, 0], 0],
    ['black at alpha 128', [0, 0, 0, 128], 0x80],
    ['black at alpha 127', [0, 0, 0, 127], 0],
    ['pure blue (grey 29)', [0, 0, 255, 255], 0x80],
  ])('%s', (_name, pixel, byte) => {
    expect(canvasToEscPosRaster(picture(1, 1, () => pixel))[13]).toBe(byte)
  })

  it('feeds as many lines as asked before the cut', () => {
    const job = canvasToEscPosRaster(picture(8, 1, () => WHITE), 3)
    expect(job.slice(-6)).toEqual([0x0a, 0x0a, 0x0a, 0x1d, 0x56, 0x00])
  })

  it('refuses a picture it cannot read', () => {
    expect(() => canvasToEscPosRaster({ width: 8, height: 8, getContext: () => null })).toThrow('تعذر قراءة صورة الإيصال')
  })

  it('pulses the drawer with ESC p 0 25 250', () => {
    expect(CASH_DRAWER_PULSE).toEqual([0x1b, 0x70, 0x00, 0x19, 0xfa])
  })
})
