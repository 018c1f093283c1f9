// Types of the loopback fake of the maker's ZATCA web API (zatcaApi.mjs).
/** One field of a multipart body: a text, or a file with its bytes. */
export type MultipartField =
  | { name: string; value: string }
  | { name: string; filename: string; type: string; size: number; bytes: Buffer }

export interface RecordedRequest {
  method: string
  path: string
  /** The query as sent, "?" included; '' without one. */
  query: string
  /** The fields of a multipart body in the order sent; null for other bodies. */
  fields: MultipartField[] | null
  headers: Record<string, string | string[] | undefined>
  /** The parsed JSON body; the raw text when it is not JSON; null when empty. */
  body: unknown
  /** What the fake answered (null for a preflight or a request it never answered). */
  reply: { status: number; body: unknown } | null
}

export interface ScriptedReply {
  status?: number
  body?: unknown | string | ((request: { path: string; headers: Record<string, unknown>; body: unknown }) => unknown)
  hang?: boolean
}

export interface FakeDevice {
  environment: string
  registered: boolean
  uuid: string | null
  counter: number
}

export interface ZatcaFake {
  port: number
  url: string
  requests: RecordedRequest[]
  posts(path: string): RecordedRequest[]
  script(path: string, reply: ScriptedReply): void
  clearScripts(): void
  reset(): void
  device(): FakeDevice
  addRemoteSale(sale: Record<string, unknown> & { id: number | string }, receipt: Record<string, unknown>): void
  failVideoChunk(index: number, attempts: number, reply?: { status: number; body: unknown }): void
  media(saleId: number | string): Array<Record<string, unknown>>
  close(): Promise<void>
}

export const ZATCA_FAKE_PATHS: {
  environment: string
  register: string
  reset: string
  invoice: string
}

export function startZatcaFake(options?: { port?: number; log?: (line: string) => void }): Promise<ZatcaFake>
