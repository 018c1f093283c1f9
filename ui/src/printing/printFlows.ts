// The print flows the rest of the page calls: draw once, encode once, send one job per copy.
// Settings are read afresh at every call; nothing is queued or retried.
import { invokeCommand } from '../bridge'
import { asError } from '../frame/messages'
import { CASH_DRAWER_PULSE, canvasToEscPosRaster, type RasterPicture } from './escPosRaster'
import { renderDebitNoteReceipt } from './debitNoteReceipt'
import { isAndroidPlatform, loadPrinterSettings, type PaperWidth } from './printerSettings'
import { renderReturnReceipt } from './returnReceipt'
import { renderSaleReceipt } from './saleReceipt'
import type { DebitNoteReceipt, ReceiptPrintOptions, ReturnReceipt, SaleReceipt } from './receiptTypes'

const NO_PRINTER = 'لم يتم تحديد اسم الطابعة'
const MAX_COPIES = 5

/** Sends one raw job; rejects with an Error carrying the command's own text. */
export async function sendRawToPrinter(printerName: string, bytes: number[]): Promise<void> {
  try {
    await invokeCommand('print_raw', { printerName, data: bytes })
  } catch (reason) {
    throw asError(reason)
  }
}

/** The built-in printer of SUNMI devices ("android" only; this build has no handler for it). */
export async function sendRawToSunmiPrinter(bytes: number[]): Promise<void> {
  try {
    await invokeCommand('sunmi_print_raw', { data: bytes })
  } catch (reason) {
    throw asError(reason, 'SUNMI print failed')
  }
}

/** 1 to 5; missing, 0 or not a number is 1, and a fraction rounds up. */
export function copiesToPrint(setting: unknown): number {
  const n = Number(setting)
  if (!Number.isFinite(n) || n === 0) return 1
  return Math.min(MAX_COPIES, Math.max(1, Math.ceil(n)))
}

type Draw = (paperWidth: PaperWidth) => Promise<RasterPicture>

/** The flow all receipts share; `draw` is the only part that differs. */
export async function printReceiptWith(draw: Draw): Promise<void> {
  const settings = await loadPrinterSettings()
  if (!settings.auto_print) return
  const android = isAndroidPlatform()
  const printerName = settings.printer_name.trim()
  if (!android && printerName === '') throw new Error(NO_PRINTER)
  const paperWidth: PaperWidth = android || settings.paper_width === '58mm' ? '58mm' : '80mm'
  const bytes = canvasToEscPosRaster(await draw(paperWidth))
  const copies = copiesToPrint(settings.copies)
  for (let copy = 0; copy < copies; copy++) {
    // Each copy waits for the one before; the first failure ends the printing.
    if (android) await sendRawToSunmiPrinter(bytes)
    else await sendRawToPrinter(printerName, bytes)
  }
}

export function printSaleReceipt(receipt: SaleReceipt, options?: ReceiptPrintOptions): Promise<void> {
  return printReceiptWith((width) => renderSaleReceipt(receipt, width, options))
}

export function printReturnReceipt(receipt: ReturnReceipt): Promise<void> {
  return printReceiptWith((width) => renderReturnReceipt(receipt, width))
}

export function printDebitNoteReceipt(receipt: DebitNoteReceipt): Promise<void> {
  return printReceiptWith((width) => renderDebitNoteReceipt(receipt, width))
}

/** The drawer pulse as its own job; never on Android, and only when the setting is on. */
export async function openCashDrawer(): Promise<void> {
  if (isAndroidPlatform()) return
  const settings = await loadPrinterSettings()
  if (!settings.open_cash_drawer) return
  const printerName = settings.printer_name.trim()
  if (printerName === '') throw new Error(NO_PRINTER)
  await sendRawToPrinter(printerName, [...CASH_DRAWER_PULSE])
}

/**
 * After a stored sale: the receipt, then, for a cash sale whose printing did not fail, the drawer.
 * Failures are only logged; the sale stays stored whatever happens here.
 */
export async function printSaleThenOpenDrawer(receipt: SaleReceipt, paymentMode: unknown): Promise<void> {
  try {
    await printSaleReceipt(receipt)
  } catch (reason) {
    console.error('Offline receipt printing failed:', reason)
    return
  }
  if (String(paymentMode ?? '').trim().toLowerCase() !== 'cash') return
  try {
    await openCashDrawer()
  } catch (reason) {
    console.error('Cash drawer open failed:', reason)
  }
}
