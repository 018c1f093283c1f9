// The records the native terminal commands answer, key for key.

export type SerialPortType = 'usb' | 'pci' | 'bluetooth' | 'unknown'

/** One serial port of the computer (`list_terminal_ports`). USB facts are null for other kinds. */
export interface SerialPortInfo {
  port_name: string
  port_type: SerialPortType
  vid: number | null
  pid: number | null
  serial_number: string | null
  manufacturer: string | null
  product: string | null
}

/** The managed connection (`connect_terminal`, `disconnect_terminal`, `terminal_connection_status`). */
export interface TerminalConnectionStatus {
  connected: boolean
  port_name: string | null
  baud_rate: number | null
}

/** One test exchange (`terminal_write_test`, `terminal_write_hex`). */
export interface TerminalWriteTestResult {
  success: boolean
  port_name: string
  baud_rate: number
  sent_text: string
  sent_hex: string
  bytes_written: number
  response_received: boolean
  response_text: string
  response_hex: string
  response_bytes: number
  elapsed_ms: number
}

export type TerminalParity = 'none' | 'odd' | 'even'

/** The payment terminal's serial settings as the device dialog keeps them. */
export interface TerminalSettings {
  enabled: boolean
  port_name: string
  baud_rate: number
  data_bits: number
  stop_bits: number
  parity: TerminalParity
}
