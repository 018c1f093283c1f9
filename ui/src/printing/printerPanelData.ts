// What the printer settings panel shows, read in one go: the stored settings and, when asked, the
// installed printers, each with its own failure. The sale screen reads it ahead of the panel.
import { shownMessage, type ShownMessage } from '../frame/messages'
import { listPrinters, loadPrinterSettings, type PrinterSettings } from './printerSettings'

export interface PrinterPanelData {
  /** null when they could not be read. */
  settings: PrinterSettings | null
  /** null when not asked for or not listed. */
  printers: string[] | null
  /** The failures, in the order the panel shows them (the last one stays). */
  errors: ShownMessage[]
}

export async function loadPrinterPanelData(withPrinters = true): Promise<PrinterPanelData> {
  const [settings, names] = await Promise.allSettled([loadPrinterSettings(), withPrinters ? listPrinters() : Promise.resolve(null)])
  const errors: ShownMessage[] = []
  if (settings.status === 'rejected') errors.push(shownMessage(settings.reason, 'printing.loadFailed'))
  if (names.status === 'rejected') errors.push(shownMessage(names.reason, 'printing.listFailed'))
  return {
    settings: settings.status === 'fulfilled' ? settings.value : null,
    printers: names.status === 'fulfilled' ? names.value : null,
    errors,
  }
}
