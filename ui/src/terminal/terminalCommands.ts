// The page's way to the native terminal commands. Checks that the native side also makes are made
// here first, with the same Arabic texts, so nothing is sent for a blank port or a bad speed.
import { invokeCommand } from '../bridge'
import { asError } from '../frame/messages'
import type { SerialPortInfo, TerminalWriteTestResult } from './terminalTypes'

export const DEFAULT_TEST_MESSAGE = 'ZELVORA_PING\r\n'
export const DEFAULT_REPLY_WINDOW_MS = 2000
const SHORTEST_REPLY_WINDOW_MS = 100
const LONGEST_REPLY_WINDOW_MS = 10000

export const NO_TERMINAL_PORT = 'لم يتم تحديد منفذ جهاز الدفع'
export const BAD_BAUD_RATE = 'سرعة الاتصال غير صحيحة'
export const EMPTY_TEST_MESSAGE = 'رسالة الاختبار فارغة'

function checkedLine(portName: unknown, baudRate: unknown): { port: string; baud: number } {
  const port = String(portName ?? '').trim()
  const baud = Number(baudRate)
  if (port === '') throw new Error(NO_TERMINAL_PORT)
  if (!Number.isFinite(baud) || baud <= 0) throw new Error(BAD_BAUD_RATE)
  return { port, baud }
}

/** The computer's serial ports in natural order. A failure is logged and rejected unchanged. */
export async function listTerminalPorts(): Promise<SerialPortInfo[]> {
  try {
    return await invokeCommand<SerialPortInfo[]>('list_terminal_ports')
  } catch (error) {
    console.error('Listing terminal ports failed:', error)
    throw error
  }
}

/** Opens and closes the port once; answers the native success text. */
export async function testTerminalConnection(portName: unknown, baudRate: unknown): Promise<string> {
  const { port, baud } = checkedLine(portName, baudRate)
  try {
    return await invokeCommand<string>('test_terminal_connection', { portName: port, baudRate: baud })
  } catch (error) {
    console.error('Terminal connection test failed:', error)
    throw asError(error)
  }
}

/** The reply window sent: a missing or 0 value counts as 2,000 ms, then kept within 100..10,000. */
export function replyWindowMs(timeoutMs: unknown): number {
  const n = timeoutMs === undefined || timeoutMs === null ? 0 : Number(timeoutMs)
  const wanted = Number.isNaN(n) || n === 0 ? DEFAULT_REPLY_WINDOW_MS : n
  return Math.min(LONGEST_REPLY_WINDOW_MS, Math.max(SHORTEST_REPLY_WINDOW_MS, wanted))
}

/** Sends `message` down the line and answers what came back within the window. */
export async function sendTerminalTestMessage(
  portName: unknown,
  baudRate: unknown,
  message?: string | null,
  timeoutMs: unknown = DEFAULT_REPLY_WINDOW_MS,
): Promise<TerminalWriteTestResult> {
  const { port, baud } = checkedLine(portName, baudRate)
  const text = message ?? DEFAULT_TEST_MESSAGE
  if (text.length === 0) throw new Error(EMPTY_TEST_MESSAGE)
  try {
    const result = await invokeCommand<TerminalWriteTestResult>('terminal_write_test', {
      portName: port,
      baudRate: baud,
      message: text,
      timeoutMs: replyWindowMs(timeoutMs),
    })
    console.log(
      result.response_received ? 'Terminal answered the test message' : 'No answer to the test message',
    )
    return result
  } catch (error) {
    console.error('Terminal test message failed:', error)
    throw asError(error)
  }
}
