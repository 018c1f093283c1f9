import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '../support/fakeShell'
import {
  DEFAULT_TEST_MESSAGE,
  listTerminalPorts,
  sendTerminalTestMessage,
  testTerminalConnection,
  type SerialPortInfo,
  type TerminalWriteTestResult,
} from '../../src/terminal'

let shell: FakeShell

beforeEach(() => {
  shell = installFakeShell()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  shell.dispose()
  vi.restoreAllMocks()
})

const commandCalls = (name: string) => shell.calls.filter((c) => c.name === name).map((c) => c.args)

const reply: TerminalWriteTestResult = {
  success: true,
  port_name: '/dev/ttyUSB0',
  baud_rate: 9600,
  sent_text: DEFAULT_TEST_MESSAGE,
  sent_hex: '5A 45 4C 56 4F 52 41 5F 50 49 4E 47 0D 0A',
  bytes_written: 14,
  response_received: true,
  response_text: 'HELLO',
  response_hex: '48 45 4C 4C 4F',
  response_bytes: 5,
  elapsed_ms: 151,
}

describe('listTerminalPorts', () => {
  it('answers the native list', async () => {
    const ports: SerialPortInfo[] = [
      {
        port_name: '/dev/ttyUSB0',
        port_type: 'usb',
        vid: 1027,
        pid: 24577,
        serial_number: null,
        manufacturer: 'FTDI',
        product: 'FT232R',
      },
    ]
    shell.handle('list_terminal_ports', () => ports)
    expect(await listTerminalPorts()).toEqual(ports)
  })

  it('rejects with the native text unchanged', async () => {
    shell.handle('list_terminal_ports', () => {
      throw 'تعذر قراءة منافذ الاتصال: Permission denied'
    })
    await expect(listTerminalPorts()).rejects.toBe('تعذر قراءة منافذ الاتصال: Permission denied')
    expect(console.error).toHaveBeenCalled()
  })
})

describe('testTerminalConnection', () => {
  it.each([
    ['  ', 9600, 'لم يتم تحديد منفذ جهاز الدفع'],
    [null, 9600, 'لم يتم تحديد منفذ جهاز الدفع'],
    ['COM3', 0, 'سرعة الاتصال غير صحيحة'],
    ['COM3', -9600, 'سرعة الاتصال غير صحيحة'],
    ['COM3', 'fast', 'سرعة الاتصال غير صحيحة'],
    ['COM3', Infinity, 'سرعة الاتصال غير صحيحة'],
  ])('refuses port %j at %j before any call', async (port, baud, text) => {
    await expect(testTerminalConnection(port, baud)).rejects.toThrow(text)
    expect(commandCalls('test_terminal_connection')).toEqual([])
  })

  it('sends the trimmed port and the numeric speed and answers the native text', async () => {
    shell.handle('test_terminal_connection', (a) => `تم فتح المنفذ ${a.portName} بسرعة ${a.baudRate} بنجاح`)
    expect(await testTerminalConnection(' /dev/ttyACM0 ', '19200')).toBe('تم فتح المنفذ /dev/ttyACM0 بسرعة 19200 بنجاح')
    expect(commandCalls('test_terminal_connection')).toEqual([{ portName: '/dev/ttyACM0', baudRate: 19200 }])
  })

  it('rejects with the native message', async () => {
    shell.handle('test_terminal_connection', () => {
      throw 'تعذر فتح المنفذ COM9 بسرعة 9600: No such file or directory'
    })
    await expect(testTerminalConnection('COM9', 9600)).rejects.toThrow(
      'تعذر فتح المنفذ COM9 بسرعة 9600: No such file or directory',
    )
  })
})

describe('sendTerminalTestMessage', () => {
  beforeEach(() => shell.handle('terminal_write_test', () => reply))

  it.each([
    [undefined, 2000],
    [null, 2000],
    [0, 2000],
    [50, 100],
    [2500, 2500],
    ['3000', 3000],
    [60000, 10000],
  ])('sends a window of %j as %i', async (timeoutMs, sent) => {
    await sendTerminalTestMessage('COM3', 9600, undefined, timeoutMs)
    expect(commandCalls('terminal_write_test')).toEqual([
      { portName: 'COM3', baudRate: 9600, message: DEFAULT_TEST_MESSAGE, timeoutMs: sent },
    ])
  })

  it('sends the message untrimmed and answers the native record', async () => {
    expect(await sendTerminalTestMessage(' COM3 ', 115200, ' PING ')).toEqual(reply)
    expect(commandCalls('terminal_write_test')[0]).toMatchObject({ portName: 'COM3', baudRate: 115200, message: ' PING ' })
    expect(DEFAULT_TEST_MESSAGE).toBe('ZELVORA_PING\r\n')
  })

  it.each([
    ['', 9600, 'PING', 'لم يتم تحديد منفذ جهاز الدفع'],
    ['COM3', 0, 'PING', 'سرعة الاتصال غير صحيحة'],
    ['COM3', 9600, '', 'رسالة الاختبار فارغة'],
  ])('refuses %j %j %j before any call', async (port, baud, message, text) => {
    await expect(sendTerminalTestMessage(port, baud, message)).rejects.toThrow(text)
    expect(commandCalls('terminal_write_test')).toEqual([])
  })

  it('rejects with the native message', async () => {
    shell.handle('terminal_write_test', () => {
      throw 'فشل قراءة الرد من COM3: Input/output error'
    })
    await expect(sendTerminalTestMessage('COM3', 9600)).rejects.toThrow('فشل قراءة الرد من COM3: Input/output error')
  })
})
