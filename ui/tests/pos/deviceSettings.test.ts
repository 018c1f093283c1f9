// The device settings dialog of the sale screen over a real SQLite, the shell's printer and port
// commands answered by the test: what it lists, what it refuses, what it stores.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { mountSaleScreen, type MountedSaleScreen } from './saleScreen'

let s: MountedSaleScreen
const setting = (key: string) => (s.sqlite().prepare('SELECT value FROM app_settings WHERE key = ?').get(key) as { value: string } | undefined)?.value

beforeEach(async () => {
  s = await mountSaleScreen()
  s.env.shell.handle('list_printers', () => ['receipt', 'kitchen'])
  s.env.shell.handle('list_terminal_ports', () => [
    { port_name: '/dev/ttyUSB0', port_type: 'usb', vid: 1, pid: 2, serial_number: null, manufacturer: 'FTDI', product: null },
  ])
})
afterEach(() => s?.unmount())

async function openDialog(): Promise<void> {
  await s.find('[data-test="device-settings"]').trigger('click')
  await s.until(() => s.find('[data-test="printer-name"] option[value="kitchen"]').exists() && s.find('[data-test="terminal-port-count"]').text() !== '')
}

const calls = (name: string) => s.env.shell.calls.filter((c) => c.name === name).length
const valueOf = (selector: string) => (s.find(selector).element as HTMLSelectElement).value

describe('device settings', () => {
  test('settings and ports are read at start and when the connection comes back, the printers only on opening, which shows what is stored then', async () => {
    await s.until(() => calls('list_terminal_ports') === 1)
    window.dispatchEvent(new Event('online'))
    await s.until(() => calls('list_terminal_ports') === 2)
    expect(calls('list_printers')).toBe(0)

    s.sqlite().exec(`INSERT INTO app_settings (key, value, created_at, updated_at)
                     VALUES ('printer_name', 'kitchen', '', ''), ('terminal_enabled', '1', '', ''), ('terminal_port', '/dev/ttyUSB0', '', '')`)
    await s.find('[data-test="device-settings"]').trigger('click')
    await s.until(() => s.find('[data-test="device-dialog"]').exists())
    // Read before it opened: no loading line, the stored values at once.
    expect([calls('list_printers'), calls('list_terminal_ports')]).toEqual([1, 3])
    expect([valueOf('[data-test="printer-name"]'), valueOf('[data-test="terminal-port"]')]).toEqual(['kitchen', '/dev/ttyUSB0'])
    expect(s.text('[data-test="terminal-port-count"]')).toBe('تم العثور على 1 منفذ اتصال')
  })

  test('lists the printers and ports, refuses a blank printer and an enabled terminal without a port', async () => {
    await openDialog()
    expect(s.find('[data-test="terminal-port"] option[value="/dev/ttyUSB0"]').text()).toBe('/dev/ttyUSB0 - FTDI')
    expect(s.text('[data-test="terminal-port-count"]')).toBe('تم العثور على 1 منفذ اتصال')

    await s.find('[data-test="printer-name"]').setValue('')
    await s.find('[data-test="printer-test"]').trigger('click')
    expect(s.text('[data-test="printer-error"]')).toBe('أدخل اسم الطابعة أولًا')
    await s.find('[data-test="printer-save"]').trigger('click')
    expect(s.text('[data-test="printer-error"]')).toBe('يرجى إدخال اسم الطابعة')

    await s.find('[data-test="terminal-enabled"]').setValue(true)
    await s.find('[data-test="terminal-save"]').trigger('click')
    expect(s.text('[data-test="terminal-error"]')).toBe('اختر منفذ جهاز الدفع')
    expect(s.find('[data-test="terminal-test"]').attributes('disabled')).toBeDefined()
  })

  test('saves the terminal with its speed and tests the line with the native answer', async () => {
    s.env.shell.handle('test_terminal_connection', (a) => `تم فتح المنفذ ${a.portName} بسرعة ${a.baudRate} بنجاح`)
    await openDialog()
    await s.find('[data-test="terminal-enabled"]').setValue(true)
    await s.find('[data-test="terminal-port"]').setValue('/dev/ttyUSB0')
    await s.find('[data-test="terminal-baud"]').setValue('115200')
    await s.find('[data-test="terminal-test"]').trigger('click')
    await s.until(() => s.text('[data-test="terminal-success"]') !== '')
    expect(s.text('[data-test="terminal-success"]')).toBe('تم فتح المنفذ /dev/ttyUSB0 بسرعة 115200 بنجاح')
    expect([setting('terminal_enabled'), setting('terminal_port'), setting('terminal_baud_rate')]).toEqual(['1', '/dev/ttyUSB0', '115200'])
  })

  test('a printer list that fails says so; the stored printer stays selectable', async () => {
    s.sqlite().prepare("INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('printer_name', 'old-queue', '', '')").run()
    s.env.shell.handle('list_printers', () => {
      throw ''
    })
    await s.find('[data-test="device-settings"]').trigger('click')
    await s.until(() => s.text('[data-test="printer-error"]') !== '')
    expect(s.text('[data-test="printer-error"]')).toBe('تعذر جلب قائمة الطابعات')
    expect((s.find('[data-test="printer-name"]').element as HTMLSelectElement).value).toBe('old-queue')
  })
})
