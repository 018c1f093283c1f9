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

/** The job for `pixels`, with `lineFeeds` LF bytes before the cut. Rows above 65,535 cannot be expressed. */
export function encodeRaster(pixels: RasterPixels, lineFeeds: number = RECEIPT_LINE_FEEDS): number[] {
  const { width: w, height: h, data } = pixels
  const n = Math.ceil(w / 8)
  const head = [0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, n % 256, Math.floor(n / 256) % 256, h % 256, Math.floor(h / 256) % 256]
  // Most of a receipt is opaque white, whose four bytes read as one word of all ones.
  const words = data instanceof Uint8ClampedArray && data.byteOffset % 4 === 0 ? new Uint32Array(data.buffer, data.byteOffset, w * h) : null
  // A receipt is some 100,000 bytes: they are packed into one typed array first, then copied out once.
  const body = new Uint8Array(n * h)
  let at = 0
  for (let y = 0; y < h; y++) {
    let dot = y * w
    for (let c = 0; c < n; c++) {
      const dots = Math.min(8, w - 8 * c)
      let byte = 0
      for (let b = 0; b < dots; b++, dot++) {
        if (words !== null && words[dot] === 0xffffffff) continue
        const i = 4 * dot
        // Opaque enough and darker than grey 165 prints a dot.
        if (data[i + 3] >= 128 && 299 * data[i] + 587 * data[i + 1] + 114 * data[i + 2] < 165_000) byte |= 0x80 >> b
      }
      body[at++] = byte
    }
  }
  const out = new Array<number>(head.length + body.length + lineFeeds + 3)
  let o = 0
  for (const byte of head) out[o++] = byte
  for (let k = 0; k < body.length; k++) out[o++] = body[k]
  for (let k = 0; k < lineFeeds; k++) out[o++] = 0x0a
  out[o++] = 0x1d
  out[o++] = 0x56
  out[o] = 0x00
  return out
}

/** Reads the picture back and encodes it; fails with "تعذر قراءة صورة الإيصال" when it cannot be read. */
export function canvasToEscPosRaster(picture: RasterPicture, lineFeeds: number = RECEIPT_LINE_FEEDS): number[] {
  const ctx = picture.getContext('2d')
  if (!ctx) throw new Error('تعذر قراءة صورة الإيصال')
  return encodeRaster(ctx.getImageData(0, 0, picture.width, picture.height), lineFeeds)
}
