import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { getAppSetting, setAppSetting } from '../../src/data'
import { listPrinters, loadPrinterSettings, printerSettingsDefaults, savePrinterSettings } from '../../src/printing/printerSettings'

let env: FreshDatabase
beforeEach(async () => {
  env = await freshDatabase()
})
afterEach(() => env.shell.dispose())

describe('printer settings', () => {
  it('reads the defaults from an empty table', async () => {
    expect(await loadPrinterSettings()).toEqual(printerSettingsDefaults)
    expect(printerSettingsDefaults).toEqual({ printer_name: 'POS-80', paper_width: '80mm', auto_print: true, open_cash_drawer: true, copies: 1 })
  })

  it.each([
    ['printer_name', '', { printer_name: 'POS-80' }],
    ['printer_name', ' Kitchen ', { printer_name: ' Kitchen ' }],
    ['printer_paper_width', '58mm', { paper_width: '58mm' }],
    ['printer_paper_width', '58MM', { paper_width: '80mm' }],
    ['printer_paper_width', '58', { paper_width: '80mm' }],
    ['printer_auto_print', '0', { auto_print: false }],
    ['printer_auto_print', 'true', { auto_print: false }],
    ['printer_auto_print', null, { auto_print: true }],
    ['printer_open_cash_drawer', '1', { open_cash_drawer: true }],
    ['printer_copies', '0', { copies: 1 }],
    ['printer_copies', '9', { copies: 9 }],
    ['printer_copies', '', { copies: 1 }],
    ['printer_copies', 'two', { copies: 1 }],
  ])('%s stored as %j', async (key, value, expected) => {
    await setAppSetting(key, value)
    expect(await loadPrinterSettings()).toMatchObject(expected)
  })

  it('stores the five keys as texts and reads them back', async () => {
    const settings = { printer_name: 'طابعة الكاشير', paper_width: '58mm' as const, auto_print: false, open_cash_drawer: true, copies: 3 }
    await savePrinterSettings(settings)
    const stored = await Promise.all(
      ['printer_name', 'printer_paper_width', 'printer_auto_print', 'printer_open_cash_drawer', 'printer_copies'].map(getAppSetting),
    )
    expect(stored).toEqual(['طابعة الكاشير', '58mm', '0', '1', '3'])
    expect(await loadPrinterSettings()).toEqual(settings)
  })

  it('lists the printers the shell names and passes its error text on', async () => {
    env.shell.handle('list_printers', () => ['B', 'a'])
    expect(await listPrinters()).toEqual(['B', 'a'])
    env.shell.handle('list_printers', () => {
      throw 'تعذر جلب قائمة الطابعات'
    })
    await expect(listPrinters()).rejects.toBe('تعذر جلب قائمة الطابعات')
  })
})
