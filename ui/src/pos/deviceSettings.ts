// What the device settings dialog shows, read ahead of it: the printer part (printing's panel
// data) and the payment terminal's settings and serial ports. The screen reads the settings and
// ports when it starts and when the connection comes back, and everything again, the printer
// list included, before it opens the dialog.
import { shownMessage, type ShownMessage } from '../frame/messages'
import { isAndroidPlatform, loadPrinterPanelData, type PrinterPanelData } from '../printing'
import { listTerminalPorts, loadTerminalSettings, type SerialPortInfo, type TerminalSettings } from '../terminal'

export interface TerminalPanelData {
  /** null when they could not be read. */
  settings: TerminalSettings | null
  ports: SerialPortInfo[]
  error: ShownMessage | null
}

export interface DeviceSettingsData {
  printer: PrinterPanelData
  terminal: TerminalPanelData
}

/** The serial ports a terminal may sit on; none on Android, and none when they cannot be listed. */
export async function terminalPortsOfThisDevice(): Promise<SerialPortInfo[]> {
  if (isAndroidPlatform()) return []
  try {
    return await listTerminalPorts()
  } catch {
    return []
  }
}

export async function loadTerminalPanelData(): Promise<TerminalPanelData> {
  const [settings, ports] = await Promise.all([
    loadTerminalSettings().then(
      (value) => ({ value, error: null }),
      (reason: unknown) => ({ value: null, error: shownMessage(reason, 'pos.msg026') }),
    ),
    terminalPortsOfThisDevice(),
  ])
  return { settings: settings.value, ports, error: settings.error }
}

export async function loadDeviceSettings(withPrinters: boolean): Promise<DeviceSettingsData> {
  const [printer, terminal] = await Promise.all([loadPrinterPanelData(withPrinters), loadTerminalPanelData()])
  return { printer, terminal }
}

/** A fresh read over the last one: what could not be read now keeps what was read before. */
export function keepWhatLoaded(last: DeviceSettingsData | null, next: DeviceSettingsData): DeviceSettingsData {
  return {
    printer: {
      settings: next.printer.settings ?? last?.printer.settings ?? null,
      printers: next.printer.printers ?? last?.printer.printers ?? null,
      errors: next.printer.errors,
    },
    terminal: { ...next.terminal, settings: next.terminal.settings ?? last?.terminal.settings ?? null },
  }
}
