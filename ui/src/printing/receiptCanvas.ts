// The drawing primitives all receipts share: black text in Tajawal on white, laid out from the
// top; each primitive draws at the current baseline `y` and moves it down. The surface grows when
// the content runs past its estimated height, so no line is lost.
import QRCode from 'qrcode'
import { bySize, wrapText, type ReceiptLayout } from './receiptFormat'

export type Weight = 400 | 700

export interface TextStyle {
  size?: number
  weight?: Weight
}

const BLACK = '#000000'
const WHITE = '#ffffff'
// Room kept below the baseline before the surface is made taller.
const GROW_MARGIN = 80

/** A white canvas of the given size with a 2D context that is read back often, or null. */
function whiteSurface(width: number, height: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } | null {
  const canvas = document.createElement('canvas')
  canvas.width = width
  canvas.height = height
  const ctx = canvas.getContext('2d', { willReadFrequently: true })
  if (!ctx) return null
  ctx.fillStyle = WHITE
  ctx.fillRect(0, 0, width, height)
  return { canvas, ctx }
}

function fontOf(size: number, weight: Weight): string {
  return `${weight} ${size}px Tajawal, Arial, sans-serif`
}

export class ReceiptDrawing {
  y: number
  private canvas: HTMLCanvasElement
  private ctx: CanvasRenderingContext2D
  private readonly estimatedHeight: number

  constructor(
    readonly layout: ReceiptLayout,
    estimatedHeight: number,
    private readonly surfaceError: string,
  ) {
    const surface = whiteSurface(layout.width, estimatedHeight)
    if (!surface) throw new Error(surfaceError)
    this.canvas = surface.canvas
    this.ctx = surface.ctx
    this.estimatedHeight = estimatedHeight
    this.y = bySize(layout, 32, 42)
  }

  /** The content ran past the estimated height and the surface was made taller. */
  get grew(): boolean {
    return this.canvas.height > this.estimatedHeight
  }

  gap(dots: number): void {
    this.y += dots
  }

  centred(text: string, style: TextStyle = {}): void {
    const size = this.text(style)
    this.ctx.direction = 'rtl'
    this.ctx.textAlign = 'center'
    this.ctx.fillText(text, this.layout.width / 2, this.y)
    this.y += size + 10
  }

  right(text: string, style: TextStyle = {}): void {
    const size = this.text(style)
    this.drawRight(text)
    this.y += size + 9
  }

  wrapped(text: string, style: TextStyle = {}): void {
    const size = this.text(style)
    const lines = wrapText(text, this.layout.contentWidth, (s) => this.ctx.measureText(s).width)
    for (const line of lines) {
      this.room(size)
      this.drawRight(line)
      this.y += size + 7
    }
  }

  row(label: string, value: string, style: TextStyle = {}): void {
    const size = this.text(style)
    this.drawRight(label)
    this.ctx.direction = 'ltr'
    this.ctx.textAlign = 'left'
    this.ctx.fillText(value, this.layout.padding, this.y)
    this.y += size + 9
  }

  solid(): void {
    this.rule([])
    this.y += bySize(this.layout, 16, 22)
  }

  dashed(): void {
    this.rule([5, 4])
    this.y += bySize(this.layout, 14, 20)
  }

  /** White label and amount on a black band across the content width. */
  band(label: string, amount: string): void {
    const { padding, contentWidth, width, totalFont } = this.layout
    const height = bySize(this.layout, 48, 58)
    this.room(height)
    this.ctx.fillStyle = BLACK
    this.ctx.fillRect(padding, this.y, contentWidth, height)
    this.ctx.fillStyle = WHITE
    this.ctx.font = fontOf(totalFont, 700)
    this.ctx.textBaseline = 'middle'
    const middle = this.y + height / 2
    this.ctx.direction = 'rtl'
    this.ctx.textAlign = 'right'
    this.ctx.fillText(label, width - padding - 10, middle)
    this.ctx.direction = 'ltr'
    this.ctx.textAlign = 'left'
    this.ctx.fillText(amount, padding + 10, middle)
    this.ctx.textBaseline = 'alphabetic'
    this.ctx.fillStyle = BLACK
    this.y += height + 20
  }

  /** The QR code of `text` (level M, quiet zone 1) as a square of exactly `side` dots at `left`, top y. */
  qr(text: string, side: number, left = Math.floor((this.layout.width - side) / 2)): void {
    const modules = QRCode.create(text, { errorCorrectionLevel: 'M' }).modules
    const count = modules.size + 2
    const edge = (i: number) => Math.round((i * side) / count)
    this.room(side)
    this.ctx.fillStyle = WHITE
    this.ctx.fillRect(left, this.y, side, side)
    this.ctx.fillStyle = BLACK
    for (let r = 0; r < modules.size; r++) {
      for (let c = 0; c < modules.size; c++) {
        if (!modules.get(r, c)) continue
        const x0 = edge(c + 1)
        const y0 = edge(r + 1)
        this.ctx.fillRect(left + x0, this.y + y0, edge(c + 2) - x0, edge(r + 2) - y0)
      }
    }
  }

  /** The drawing itself (the surface, grown as needed). */
  surface(): HTMLCanvasElement {
    return this.canvas
  }

  /** A new white picture of the layout width and `height`, with the drawing copied to its top. */
  cropped(height: number, pictureError: string): HTMLCanvasElement {
    const picture = whiteSurface(this.layout.width, height)
    if (!picture) throw new Error(pictureError)
    picture.ctx.drawImage(this.canvas, 0, 0)
    return picture.canvas
  }

  private text({ size = this.layout.normalFont, weight = 400 }: TextStyle): number {
    this.room(size)
    this.ctx.fillStyle = BLACK
    this.ctx.font = fontOf(size, weight)
    return size
  }

  private drawRight(text: string): void {
    this.ctx.direction = 'rtl'
    this.ctx.textAlign = 'right'
    this.ctx.fillText(text, this.layout.width - this.layout.padding, this.y)
  }

  private rule(dash: number[]): void {
    this.room(1)
    const { padding, width } = this.layout
    this.ctx.save()
    this.ctx.strokeStyle = BLACK
    this.ctx.lineWidth = 1
    this.ctx.setLineDash(dash)
    this.ctx.beginPath()
    // On the dot row itself, not across two half-covered rows.
    this.ctx.moveTo(padding, this.y + 0.5)
    this.ctx.lineTo(width - padding, this.y + 0.5)
    this.ctx.stroke()
    this.ctx.restore()
  }

  // Makes the surface taller when `below` dots under the baseline would not fit.
  private room(below: number): void {
    const needed = this.y + below + GROW_MARGIN
    if (needed <= this.canvas.height) return
    const bigger = whiteSurface(this.layout.width, Math.max(needed + 400, Math.ceil(this.canvas.height * 1.5)))
    if (!bigger) throw new Error(this.surfaceError)
    bigger.ctx.drawImage(this.canvas, 0, 0)
    const { font, direction, textAlign } = this.ctx
    this.canvas = bigger.canvas
    this.ctx = bigger.ctx
    Object.assign(this.ctx, { font, direction, textAlign })
  }
}
