// The payment terminal's settings as six app_settings rows. Only the port and the speed ever
// reach the native side; data bits, stop bits and parity are kept and shown, while every native
// command opens the line 8N1 whatever they say. Nothing is cached: each load reads the table.
import { getAppSetting, setAppSetting } from '../data/appSettings'
import type { TerminalParity, TerminalSettings } from './terminalTypes'

export const terminalSettingsDefaults: Readonly<TerminalSettings> = Object.freeze({
  enabled: false,
  port_name: '',
  baud_rate: 9600,
  data_bits: 8,
  stop_bits: 1,
  parity: 'none',
})

export const terminalSettingKeys = Object.freeze({
  enabled: 'terminal_enabled',
  port_name: 'terminal_port',
  baud_rate: 'terminal_baud_rate',
  data_bits: 'terminal_data_bits',
  stop_bits: 'terminal_stop_bits',
  parity: 'terminal_parity',
} as const satisfies Record<keyof TerminalSettings, string>)

/** Whatever a form or the table holds for each field, before it is made a `TerminalSettings`. */
export type TerminalSettingsInput = { [K in keyof TerminalSettings]?: unknown }

function positiveOr(value: unknown, fallback: number): number {
  const n = typeof value === 'number' ? value : Number(value)
  return Number.isFinite(n) && n > 0 ? n : fallback
}

function parityOf(value: unknown): TerminalParity {
  const text = String(value ?? '').trim().toLowerCase()
  return text === 'odd' || text === 'even' ? text : 'none'
}

/** Each field in its type; a number that is not finite and above 0 takes its default. */
export function normalizeTerminalSettings(settings: TerminalSettingsInput): TerminalSettings {
  return {
    enabled: Boolean(settings.enabled),
    port_name: String(settings.port_name ?? '').trim(),
    baud_rate: positiveOr(settings.baud_rate, terminalSettingsDefaults.baud_rate),
    data_bits: positiveOr(settings.data_bits, terminalSettingsDefaults.data_bits),
    stop_bits: positiveOr(settings.stop_bits, terminalSettingsDefaults.stop_bits),
    parity: parityOf(settings.parity),
  }
}

// A stored number: missing, empty or not a number gives undefined, so normalising takes the default.
function storedNumber(text: string | null): number | undefined {
  if (text === null || text === '') return undefined
  const n = Number(text)
  return Number.isNaN(n) ? undefined : n
}

/** The settings from the table, every missing or unusable value at its default. */
export async function loadTerminalSettings(): Promise<TerminalSettings> {
  const [enabled, port, baud, dataBits, stopBits, parity] = await Promise.all([
    getAppSetting(terminalSettingKeys.enabled),
    getAppSetting(terminalSettingKeys.port_name),
    getAppSetting(terminalSettingKeys.baud_rate),
    getAppSetting(terminalSettingKeys.data_bits),
    getAppSetting(terminalSettingKeys.stop_bits),
    getAppSetting(terminalSettingKeys.parity),
  ])
  return normalizeTerminalSettings({
    enabled: enabled === '1',
    port_name: (port ?? '').trim(),
    baud_rate: storedNumber(baud),
    data_bits: storedNumber(dataBits),
    stop_bits: storedNumber(stopBits),
    parity: parity === null ? 'none' : parityOf(parity),
  })
}

/**
 * Normalises `settings` and writes the six rows. A failing write rejects with the SQL plugin's
 * text; the other rows may have been stored.
 */
export async function saveTerminalSettings(settings: TerminalSettingsInput): Promise<void> {
  const s = normalizeTerminalSettings(settings)
  await Promise.all([
    setAppSetting(terminalSettingKeys.enabled, s.enabled ? '1' : '0'),
    setAppSetting(terminalSettingKeys.port_name, s.port_name),
    setAppSetting(terminalSettingKeys.baud_rate, String(s.baud_rate)),
    setAppSetting(terminalSettingKeys.data_bits, String(s.data_bits)),
    setAppSetting(terminalSettingKeys.stop_bits, String(s.stop_bits)),
    setAppSetting(terminalSettingKeys.parity, s.parity),
  ])
}
