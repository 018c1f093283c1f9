// A fetch-like function over the shell's HTTP plugin: the request is made natively, limited to
// the maker's web API (the plugin refuses anything else before sending), so it works where the
// web view's own fetch would be stopped by cross-origin rules.
import { invokeCommand } from '../invokeCommand'
import { base64ToBytes, bytesToBase64 } from './base64'

export interface ShellFetchInit extends RequestInit {
  /** Milliseconds allowed for the connection to be made (none by default). */
  connectTimeout?: number
  /** Redirects followed inside the allowed scope (the plugin's default when missing). */
  maxRedirections?: number
}

interface FetchSendReply {
  status: number
  statusText: string
  url: string
  headers: Array<[string, string]>
  rid: number
}

// Statuses whose answer cannot carry a body (the Response constructor refuses one).
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304])

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError')
}

/**
 * Sends one request through the shell and answers a standard Response (its `url` the address
 * that answered after redirects). Rejects with an Error carrying the plugin's text — an address
 * outside the scope, a transport failure, "Request cancelled" — or with the signal's reason when
 * aborted.
 */
export async function shellFetch(input: string | URL | Request, init: ShellFetchInit = {}): Promise<Response> {
  const { connectTimeout, maxRedirections, ...requestInit } = init
  const signal = requestInit.signal ?? undefined
  if (signal?.aborted) throw abortError(signal)

  // The Request does the encoding (a form's multipart body and boundary, a text's content type).
  const request = new Request(input, requestInit)
  const bytes = new Uint8Array(await request.arrayBuffer())
  const clientConfig = {
    method: request.method,
    url: request.url,
    headers: [...request.headers.entries()],
    data: bytes.length > 0 ? bytesToBase64(bytes) : null,
    connectTimeout: connectTimeout ?? null,
    maxRedirections: maxRedirections ?? null,
  }

  const rid = await asError(invokeCommand<number>('plugin:http|fetch', { clientConfig }))
  const cancel = () => void invokeCommand('plugin:http|fetch_cancel', { rid }).catch(() => undefined)
  if (signal?.aborted) {
    cancel()
    throw abortError(signal)
  }
  signal?.addEventListener('abort', cancel, { once: true })
  try {
    const reply = await asError(invokeCommand<FetchSendReply>('plugin:http|fetch_send', { rid }))
    if (signal?.aborted) throw abortError(signal)
    let body: Uint8Array | null = null
    if (NULL_BODY_STATUSES.has(reply.status) || request.method === 'HEAD') {
      await invokeCommand('plugin:http|fetch_cancel_body', { rid: reply.rid })
    } else {
      body = base64ToBytes(await asError(invokeCommand<string>('plugin:http|fetch_read_body', { rid: reply.rid })))
    }
    const response = new Response(body as BodyInit | null, {
      status: reply.status,
      statusText: reply.statusText,
      headers: reply.headers,
    })
    Object.defineProperty(response, 'url', { value: reply.url })
    return response
  } catch (error) {
    if (signal?.aborted) throw abortError(signal)
    throw error
  } finally {
    signal?.removeEventListener('abort', cancel)
  }
}

// The plugin rejects with plain texts; a fetch-like caller reads `message`.
async function asError<T>(call: Promise<T>): Promise<T> {
  try {
    return await call
  } catch (error) {
    throw error instanceof Error ? error : new Error(String(error))
  }
}
