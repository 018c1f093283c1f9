// ESC/POS raster jobs: the picture as one GS v 0 image between the printer's initialisation and a
// full cut. Receipts feed four lines before the cut; barcode labels use the same job with three.

/** The pixels of a picture, four bytes (red, green, blue, alpha) per dot, row by row. */
export interface RasterPixels {
  width: number
  height: number
  data: ArrayLike<number>
}

/** What can be read back as pixels: a canvas, in practice. */
export interface RasterPicture {
  width: number
  height: number
  getContext(kind: '2d'): { getImageData(x: number, y: number, w: number, h: number): RasterPixels } | null
}

export const RECEIPT_LINE_FEEDS = 4
/** ESC p 0 25 250: a pulse on drawer pin 2, 50 ms on and 500 ms off. */
export const CASH_DRAWER_PULSE: readonly number[] = Object.freeze([0x1b, 0x70, 0x00, 0x19, 0xfa])

// Opaque enough and darker than grey 165 prints a dot.
function isBlack(r: number, g: number, b: number, a: number): boolean {
  return a >= 128 && (299 * r + 587 * g + 114 * b) / 1000 < 165
}

/** The job for `pixels`, with `lineFeeds` LF bytes before the cut. Rows above 65,535 cannot be expressed. */
export function encodeRaster(pixels: RasterPixels, lineFeeds: number = RECEIPT_LINE_FEEDS): number[] {
  const { width: w, height: h, data } = pixels
  const n = Math.ceil(w / 8)
  const out: number[] = [0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, n % 256, Math.floor(n / 256) % 256, h % 256, Math.floor(h / 256) % 256]
  for (let y = 0; y < h; y++) {
    for (let c = 0; c < n; c++) {
      let byte = 0
      for (let b = 0; b < 8; b++) {
        const x = 8 * c + b
        if (x >= w) break
        const i = 4 * (y * w + x)
        if (isBlack(data[i], data[i + 1], data[i + 2], data[i + 3])) byte |= 0x80 >> b
      }
      out.push(byte)
    }
  }
  for (let i = 0; i < lineFeeds; i++) out.push(0x0a)
  out.push(0x1d, 0x56, 0x00)
  return out
}

/** Reads the picture back and encodes it; fails with "تعذر قراءة صورة الإيصال" when it cannot be read. */
export function canvasToEscPosRaster(picture: RasterPicture, lineFeeds: number = RECEIPT_LINE_FEEDS): number[] {
  const ctx = picture.getContext('2d')
  if (!ctx) throw new Error('تعذر قراءة صورة الإيصال')
  return encodeRaster(ctx.getImageData(0, 0, picture.width, picture.height), lineFeeds)
}
