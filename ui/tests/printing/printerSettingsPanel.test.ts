import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { freshDatabase, type FreshDatabase } from '../support/database'
import PrinterSettingsPanel from '../../src/printing/components/PrinterSettingsPanel.vue'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import { setAppSetting } from '../../src/data'
import { loadPrinterSettings } from '../../src/printing/printerSettings'

let env: FreshDatabase
let panel: VueWrapper
const rawJobs = () => env.shell.calls.filter((c) => c.name === 'print_raw')

async function open(): Promise<void> {
  panel = mount(PrinterSettingsPanel, { global: { plugins: [appI18n] } })
  await flushPromises()
}

async function click(test: string): Promise<void> {
  await panel.find(`[data-test="${test}"]`).trigger('click')
  await flushPromises()
}

const shown = (test: string) => panel.find(`[data-test="${test}"]`).text()

beforeEach(async () => {
  env = await freshDatabase()
  setAppLocale('ar')
  env.shell.handle('list_printers', () => ['Kitchen', 'receipt'])
  env.shell.handle('print_raw', () => null)
})
afterEach(() => {
  panel?.unmount()
  env.shell.dispose()
})

describe('printer settings panel', () => {
  it('lists the printers and keeps a stored name that is not among them', async () => {
    await setAppSetting('printer_name', 'Old-Printer')
    await open()
    const options = panel.findAll('[data-test="printer-name"] option').map((o) => o.text())
    expect(options).toEqual(['اختر الطابعة', 'Old-Printer', 'Kitchen', 'receipt'])
  })

  it('saves the trimmed name with copies clamped to 1..5, and refuses an empty name', async () => {
    await open()
    await panel.find('[data-test="printer-name"]').setValue('receipt')
    await panel.find('[data-test="copies"]').setValue('9')
    await click('printer-save')
    expect(shown('printer-success')).toBe('تم حفظ إعدادات الطابعة')
    expect(await loadPrinterSettings()).toMatchObject({ printer_name: 'receipt', copies: 5 })
    await panel.find('[data-test="printer-name"]').setValue('')
    await click('printer-save')
    expect(shown('printer-error')).toBe('يرجى إدخال اسم الطابعة')
  })

  it('with automatic printing off the test print sends nothing and still reports success', async () => {
    await open()
    await panel.find('[data-test="auto-print"]').setValue(false)
    await click('printer-test')
    expect(shown('printer-success')).toBe('تم إرسال صفحة الاختبار إلى الطابعة')
    expect(rawJobs()).toEqual([])
  })

  it('the drawer test sends the pulse, or shows the spooler text', async () => {
    await open()
    await click('drawer-test')
    expect(shown('printer-success')).toBe('تم إرسال أمر فتح درج النقد')
    expect(rawJobs().map((c) => c.args)).toEqual([{ printerName: 'POS-80', data: [0x1b, 0x70, 0x00, 0x19, 0xfa] }])
    env.shell.handle('print_raw', () => {
      throw 'تعذر فتح الطابعة: POS-80'
    })
    await click('drawer-test')
    expect(shown('printer-error')).toBe('تعذر فتح الطابعة: POS-80')
  })

  it('shows the list failure text from the shell', async () => {
    env.shell.handle('list_printers', () => {
      throw 'تعذر جلب قائمة الطابعات'
    })
    await open()
    expect(shown('printer-error')).toBe('تعذر جلب قائمة الطابعات')
  })
})
