// The printer settings of this installation, kept as app_settings rows and read afresh at every
// print (nothing caches them), plus the two questions the print flows ask the shell.
import { invokeCommand, platformName } from '../bridge'
import { getAppSettings, setAppSetting } from '../data'

export type PaperWidth = '58mm' | '80mm'

export interface PrinterSettings {
  printer_name: string
  paper_width: PaperWidth
  auto_print: boolean
  open_cash_drawer: boolean
  copies: number
}

export const printerSettingsDefaults: Readonly<PrinterSettings> = Object.freeze({
  printer_name: 'POS-80',
  paper_width: '80mm',
  auto_print: true,
  open_cash_drawer: true,
  copies: 1,
})

const KEYS = {
  printer_name: 'printer_name',
  paper_width: 'printer_paper_width',
  auto_print: 'printer_auto_print',
  open_cash_drawer: 'printer_open_cash_drawer',
  copies: 'printer_copies',
} as const

function flag(stored: string | null, fallback: boolean): boolean {
  return stored === null ? fallback : stored === '1'
}

function storedCopies(stored: string | null): number {
  const n = stored === null || stored === '' ? 1 : Number(stored)
  // A text that is not a number reads as the default too.
  return Number.isNaN(n) ? 1 : Math.max(1, n)
}

/** Reads the five keys in one call; a missing or odd value reads as its default. Fails with the SQL error. */
export async function loadPrinterSettings(): Promise<PrinterSettings> {
  const stored = await getAppSettings(Object.values(KEYS))
  const name = stored[KEYS.printer_name]
  return {
    printer_name: name ? name : printerSettingsDefaults.printer_name,
    paper_width: stored[KEYS.paper_width] === '58mm' ? '58mm' : '80mm',
    auto_print: flag(stored[KEYS.auto_print], printerSettingsDefaults.auto_print),
    open_cash_drawer: flag(stored[KEYS.open_cash_drawer], printerSettingsDefaults.open_cash_drawer),
    copies: storedCopies(stored[KEYS.copies]),
  }
}

/**
 * Writes the five keys together, as given (callers trim and clamp). Fails with the first failing
 * write; the others may have been stored.
 */
export async function savePrinterSettings(settings: PrinterSettings): Promise<void> {
  await Promise.all([
    setAppSetting(KEYS.printer_name, settings.printer_name),
    setAppSetting(KEYS.paper_width, settings.paper_width),
    setAppSetting(KEYS.auto_print, settings.auto_print ? '1' : '0'),
    setAppSetting(KEYS.open_cash_drawer, settings.open_cash_drawer ? '1' : '0'),
    setAppSetting(KEYS.copies, String(settings.copies)),
  ])
}

/** The spooler's printer names; rejects with the command's text. */
export function listPrinters(): Promise<string[]> {
  return invokeCommand<string[]>('list_printers')
}

/** True only when the shell reports "android"; a failure to tell reads as false. */
export function isAndroidPlatform(): boolean {
  try {
    return platformName() === 'android'
  } catch {
    return false
  }
}
