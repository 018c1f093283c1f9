import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { setAppSetting } from '../../src/data'
import { savePrinterSettings, printerSettingsDefaults, type PrinterSettings } from '../../src/printing/printerSettings'
import { copiesToPrint, openCashDrawer, printReceiptWith, printSaleThenOpenDrawer } from '../../src/printing/printFlows'
import { BLACK, picture } from './pictures'

let env: FreshDatabase
let jobs: Array<{ printerName: string; data: number[] }>

async function settings(changes: Partial<PrinterSettings>): Promise<void> {
  await savePrinterSettings({ ...printerSettingsDefaults, printer_name: 'receipt', ...changes })
}

function failFrom(copy: number): void {
  env.shell.handle('print_raw', (args) => {
    if (jobs.length + 1 >= copy) throw 'فشل إرسال البيانات إلى الطابعة'
    jobs.push(args as { printerName: string; data: number[] })
    return null
  })
}

const drawn: string[] = []
const draw = async (width: string) => {
  drawn.push(width)
  return picture(8, 1, () => BLACK)
}

beforeEach(async () => {
  env = await freshDatabase()
  jobs = []
  drawn.length = 0
  failFrom(Infinity)
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
  env.shell.dispose()
})

describe('receipt print flow', () => {
  it.each([
    [9, 5], [0, 1], [2.5, 3], [1, 1], [5, 5], [-2, 1], [NaN, 1], [undefined, 1],
  ])('copies %s print %s', (setting, copies) => expect(copiesToPrint(setting)).toBe(copies))

  it('sends the same job once per copy to the trimmed printer name', async () => {
    await settings({ copies: 9, printer_name: '  receipt ' })
    await printReceiptWith(draw)
    expect(jobs).toHaveLength(5)
    expect(drawn).toEqual(['80mm'])
    for (const job of jobs) expect(job).toEqual({ printerName: 'receipt', data: [0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, 1, 0, 1, 0, 0xff, 0x0a, 0x0a, 0x0a, 0x0a, 0x1d, 0x56, 0x00] })
  })

  it('stops at the first failing copy with an Error carrying the spooler text', async () => {
    await settings({ copies: 4 })
    failFrom(2)
    await expect(printReceiptWith(draw)).rejects.toEqual(new Error('فشل إرسال البيانات إلى الطابعة'))
    expect(jobs).toHaveLength(1)
    expect(env.shell.calls.filter((c) => c.name === 'print_raw')).toHaveLength(2)
  })

  it('prints nothing and draws nothing with automatic printing off', async () => {
    await settings({ auto_print: false })
    await printReceiptWith(draw)
    expect(drawn).toEqual([])
    expect(jobs).toEqual([])
  })

  it('needs a printer name and takes the 58 mm paper from the settings', async () => {
    await settings({ printer_name: '   ' })
    await expect(printReceiptWith(draw)).rejects.toThrow('لم يتم تحديد اسم الطابعة')
    await settings({ paper_width: '58mm' })
    await printReceiptWith(draw)
    expect(drawn).toEqual(['58mm'])
  })
})

describe('cash drawer', () => {
  it('pulses the drawer as its own job, whatever automatic printing says', async () => {
    await settings({ auto_print: false })
    await openCashDrawer()
    expect(jobs).toEqual([{ printerName: 'receipt', data: [0x1b, 0x70, 0x00, 0x19, 0xfa] }])
  })

  it('rejects with an Error carrying the spooler text when the pulse fails', async () => {
    await settings({})
    failFrom(1)
    await expect(openCashDrawer()).rejects.toEqual(new Error('فشل إرسال البيانات إلى الطابعة'))
  })

  it('checks the name only when the drawer is on', async () => {
    await settings({ printer_name: '  ', open_cash_drawer: true })
    await expect(openCashDrawer()).rejects.toThrow('لم يتم تحديد اسم الطابعة')
    await setAppSetting('printer_open_cash_drawer', '0')
    await openCashDrawer()
    expect(jobs).toEqual([])
  })

  it.each([
    { mode: ' CASH ', printable: true, drawer: true },
    { mode: 'card', printable: true, drawer: false },
    { mode: 'cash', printable: false, drawer: false },
  ])('after a sale paid by $mode (print ok: $printable) the drawer opens: $drawer', async ({ mode, printable, drawer }) => {
    // Automatic printing off is a print that did not fail; no printer name is one that did.
    await settings(printable ? { auto_print: false } : { printer_name: ' ' })
    await printSaleThenOpenDrawer({}, mode)
    expect(jobs.length > 0).toBe(drawer)
  })
})
