// A product's barcode label for the receipt printer: name, code, the Code 128 bars, the barcode
// text and the price on a white picture as wide as the paper, printed as the receipts' raster job
// with three line feeds before the cut.
import { encodeRaster, isAndroidPlatform, loadPrinterSettings, sendRawToPrinter, sendRawToSunmiPrinter } from '../../printing'
import type { PaperWidth } from '../../printing'
import { moneyText } from '../format'
import { FrameError } from '../../frame/messages'
import { code128Widths, encodeCode128 } from './code128'

export type LabelLanguage = 'ar' | 'en'

export interface LabelProduct {
  name: string
  code: string
  barcode: string
  price: number
}

export interface LabelGeometry {
  width: number
  height: number
  nameStart: number
  nameLine: number
  codeFont: string
  codeLine: number
  barsTop: number
  barsHeight: number
  sideMargin: number
  textFont: string
  textLine: number
  priceFont: string
  priceLine: number
}

const GEOMETRY: Record<PaperWidth, LabelGeometry> = {
  '58mm': {
    width: 384, height: 292, nameStart: 25, nameLine: 30, codeFont: '600 15px Arial, sans-serif', codeLine: 58,
    barsTop: 78, barsHeight: 104, sideMargin: 18, textFont: '700 17px Arial, sans-serif', textLine: 202,
    priceFont: '900 29px Tajawal, Arial, sans-serif', priceLine: 257,
  },
  '80mm': {
    width: 576, height: 338, nameStart: 30, nameLine: 34, codeFont: '600 18px Arial, sans-serif', codeLine: 66,
    barsTop: 90, barsHeight: 124, sideMargin: 28, textFont: '700 21px Arial, sans-serif', textLine: 238,
    priceFont: '900 36px Tajawal, Arial, sans-serif', priceLine: 298,
  },
}

export const LABEL_LINE_FEEDS = 3
export const MAX_LABELS = 20
const NAME_MIN_SIZE = 16

export function labelGeometry(paperWidth: PaperWidth): LabelGeometry {
  return GEOMETRY[paperWidth === '58mm' ? '58mm' : '80mm']
}

/**
 * Where the bars go: the module width (1 to 2 dots on paper up to 384 dots, 1 to 3 wider, as many
 * as fit inside the margins) and the left edge of the centred symbol, which may lie outside the
 * picture when even 1-dot modules do not fit.
 */
export function barLayout(totalModules: number, canvasWidth: number, sideMargin: number): { moduleWidth: number; startX: number } {
  const widest = canvasWidth <= 384 ? 2 : 3
  const moduleWidth = Math.max(1, Math.min(widest, Math.floor((canvasWidth - 2 * sideMargin) / totalModules)))
  return { moduleWidth, startX: Math.floor((canvasWidth - totalModules * moduleWidth) / 2) }
}

/** The text a label encodes: the barcode, else the code, trimmed. */
export function labelText(product: Pick<LabelProduct, 'barcode' | 'code'>): string {
  return (product.barcode || product.code || '').trim()
}

/** The number of label jobs for an entry: its whole part, held between 1 and 20. */
export function labelCopies(entry: unknown): number {
  const n = Math.trunc(Number(entry))
  return Number.isFinite(n) ? Math.min(MAX_LABELS, Math.max(1, n)) : 1
}

async function labelFonts(): Promise<void> {
  const fonts = globalThis.document?.fonts
  if (!fonts) return
  try {
    await Promise.all(['800 30px Tajawal', '900 36px Tajawal'].map((font) => fonts.load(font)))
  } catch {
    // Drawn in the fallback fonts.
  }
}

/** Draws the label; refuses a product without a barcode or with characters Code 128 B lacks. */
export async function renderBarcodeLabel(
  product: LabelProduct,
  paperWidth: PaperWidth,
  language: LabelLanguage,
): Promise<HTMLCanvasElement> {
  const g = labelGeometry(paperWidth)
  const symbols = encodeCode128(labelText(product))
  await labelFonts()
  const canvas = document.createElement('canvas')
  canvas.width = g.width
  canvas.height = g.height
  const ctx = canvas.getContext('2d', { willReadFrequently: true })
  if (!ctx) throw new FrameError('products.label.cannotDraw')
  ctx.fillStyle = '#ffffff'
  ctx.fillRect(0, 0, g.width, g.height)
  ctx.textAlign = 'center'
  ctx.textBaseline = 'middle'
  const centre = g.width / 2
  const write = (text: string, font: string, colour: string, line: number) => {
    ctx.font = font
    ctx.fillStyle = colour
    ctx.fillText(text, centre, line)
  }

  const name = product.name.trim()
  let size = g.nameStart
  const nameFont = () => `800 ${size}px Tajawal, Arial, sans-serif`
  ctx.font = nameFont()
  while (size > NAME_MIN_SIZE && ctx.measureText(name).width > g.width - 36) {
    size -= 1
    ctx.font = nameFont()
  }
  write(name, nameFont(), '#000000', g.nameLine)
  write(product.code, g.codeFont, '#333333', g.codeLine)

  const widths = code128Widths(symbols)
  const totalModules = widths.reduce((sum, w) => sum + w, 0)
  const { moduleWidth, startX } = barLayout(totalModules, g.width, g.sideMargin)
  ctx.fillStyle = '#000000'
  let x = startX
  widths.forEach((w, i) => {
    if (i % 2 === 0) ctx.fillRect(x, g.barsTop, w * moduleWidth, g.barsHeight)
    x += w * moduleWidth
  })

  write(labelText(product), g.textFont, '#000000', g.textLine)
  write(`${moneyText(product.price)} ${language === 'ar' ? 'ر.س' : 'SAR'}`, g.priceFont, '#000000', g.priceLine)
  return canvas
}

/** The label's print job: the picture as one raster image, three line feeds, the cut. */
export function labelJob(canvas: HTMLCanvasElement): number[] {
  const ctx = canvas.getContext('2d')
  if (!ctx) throw new FrameError('products.label.cannotRead')
  return encodeRaster(ctx.getImageData(0, 0, canvas.width, canvas.height), LABEL_LINE_FEEDS)
}

/**
 * Prints `labels` copies of the product's label (each its own job, one after the other) and
 * answers how many were sent. The printer settings are read afresh; off Android an empty printer
 * name is refused before anything is drawn.
 */
export async function printBarcodeLabel(
  product: LabelProduct,
  paperWidth: PaperWidth,
  labels: unknown,
  language: LabelLanguage,
): Promise<number> {
  const settings = await loadPrinterSettings()
  const android = isAndroidPlatform()
  const printerName = settings.printer_name.trim()
  if (!android && printerName === '') throw new FrameError('products.label.noPrinter')
  const job = labelJob(await renderBarcodeLabel(product, paperWidth, language))
  const copies = labelCopies(labels)
  for (let copy = 0; copy < copies; copy++) {
    if (android) await sendRawToSunmiPrinter(job)
    else await sendRawToPrinter(printerName, job)
  }
  return copies
}
