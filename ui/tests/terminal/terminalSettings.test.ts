import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  loadTerminalSettings,
  normalizeTerminalSettings,
  saveTerminalSettings,
  terminalSettingKeys,
  terminalSettingsDefaults,
} from '../../src/terminal'

let fresh: FreshDatabase

beforeEach(async () => {
  fresh = await freshDatabase()
})
afterEach(() => fresh.shell.dispose())

function storeRows(rows: Record<string, string | null>) {
  const insert = fresh.shell
    .sqlite()
    .prepare(
      `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES (?, ?, 'x', 'x')
       ON CONFLICT(key) DO UPDATE SET value = excluded.value`,
    )
  for (const [key, value] of Object.entries(rows)) insert.run(key, value)
}

function storedRows(): Record<string, string | null> {
  const rows = fresh.shell
    .sqlite()
    .prepare(`SELECT key, value FROM app_settings WHERE key LIKE 'terminal_%' ORDER BY key`)
    .all() as Array<{ key: string; value: string | null }>
  return Object.fromEntries(rows.map((r) => [r.key, r.value]))
}

describe('terminal settings', () => {
  it('load as the defaults from an empty table', async () => {
    expect(await loadTerminalSettings()).toEqual({
      enabled: false,
      port_name: '',
      baud_rate: 9600,
      data_bits: 8,
      stop_bits: 1,
      parity: 'none',
    })
    expect(terminalSettingsDefaults.baud_rate).toBe(9600)
  })

  it.each([
    ['0', 9600],
    ['-19200', 9600],
    ['fast', 9600],
    ['', 9600],
    [null, 9600],
    [' 115200 ', 115200],
    ['19200', 19200],
  ])('load a stored speed %j as %i', async (stored, baud) => {
    storeRows({ terminal_baud_rate: stored })
    expect((await loadTerminalSettings()).baud_rate).toBe(baud)
  })

  it.each([
    ['EVEN', 'even'],
    [' Odd ', 'odd'],
    ['mark', 'none'],
    ['space', 'none'],
    ['', 'none'],
  ])('load a stored parity %j as %s', async (stored, parity) => {
    storeRows({ terminal_parity: stored })
    expect((await loadTerminalSettings()).parity).toBe(parity)
  })

  it.each([
    ['1', true],
    ['0', false],
    ['true', false],
    [' 1', false],
  ])('load a stored enabled flag %j as %s', async (stored, enabled) => {
    storeRows({ terminal_enabled: stored })
    expect((await loadTerminalSettings()).enabled).toBe(enabled)
  })

  it('store the six keys in their text forms and load them back', async () => {
    await saveTerminalSettings({
      enabled: true,
      port_name: '  /dev/ttyUSB0 ',
      baud_rate: '19200',
      data_bits: 7,
      stop_bits: '2',
      parity: ' EVEN',
    })
    expect(storedRows()).toEqual({
      [terminalSettingKeys.baud_rate]: '19200',
      [terminalSettingKeys.data_bits]: '7',
      [terminalSettingKeys.enabled]: '1',
      [terminalSettingKeys.parity]: 'even',
      [terminalSettingKeys.port_name]: '/dev/ttyUSB0',
      [terminalSettingKeys.stop_bits]: '2',
    })
    expect(await loadTerminalSettings()).toEqual({
      enabled: true,
      port_name: '/dev/ttyUSB0',
      baud_rate: 19200,
      data_bits: 7,
      stop_bits: 2,
      parity: 'even',
    })
  })

  it('store the defaults for unusable values and overwrite earlier rows', async () => {
    await saveTerminalSettings({ enabled: true, port_name: 'COM3', baud_rate: 115200 })
    await saveTerminalSettings({ baud_rate: 0, data_bits: -8, stop_bits: Number.NaN, parity: 'mark' })
    expect(storedRows()).toMatchObject({
      terminal_enabled: '0',
      terminal_port: '',
      terminal_baud_rate: '9600',
      terminal_data_bits: '8',
      terminal_stop_bits: '1',
      terminal_parity: 'none',
    })
  })

  it('reject when a write fails', async () => {
    fresh.shell.sqlite().exec('DROP TABLE app_settings')
    await expect(saveTerminalSettings(terminalSettingsDefaults)).rejects.toMatch(/no such table/)
  })
})

describe('normalizeTerminalSettings', () => {
  it.each([
    [{}, { ...terminalSettingsDefaults }],
    [
      { enabled: 1, port_name: '\tCOM4 ', baud_rate: '4800', data_bits: Infinity, stop_bits: 2, parity: 'ODD' },
      { enabled: true, port_name: 'COM4', baud_rate: 4800, data_bits: 8, stop_bits: 2, parity: 'odd' },
    ],
    [
      { enabled: '', port_name: null, baud_rate: 'x', data_bits: '0', stop_bits: -1, parity: null },
      { ...terminalSettingsDefaults },
    ],
  ])('normalises %j', (given, expected) => {
    expect(normalizeTerminalSettings(given)).toEqual(expected)
  })
})
