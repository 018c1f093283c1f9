// Turns whatever a failed operation rejected with into text: what a page shows, and what a
// service passes on. The one place for that rule; it has no Vue in it, so services use it too.
//
// The frame's own refusals carry a catalogue key, so they follow a language switch while shown;
// the data services' fixed Arabic texts and native error texts are shown as they are. Native
// commands and the SQL plugin reject with plain texts, the page's own services with Errors.

/** A refusal whose text is the catalogue entry `key` (with its placeholders' `values`). */
export class FrameError extends Error {
  constructor(
    readonly key: string,
    readonly values?: Record<string, unknown>,
  ) {
    super(key)
    this.name = 'FrameError'
  }
}

/** A message on screen: a catalogue key (translated when shown, with its placeholders) or a text shown unchanged. */
export type ShownMessage = { key: string; values?: Record<string, unknown> } | { text: string }

type Translate = (key: string, values?: Record<string, unknown>) => string

/** The message of an error or error-like object ('' when it has none); plain texts give ''. */
export function errorMessage(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message
    return message === null || message === undefined ? '' : String(message)
  }
  return ''
}

/** The text a failure carries: a plain text as it is, else an error's message; '' for none. */
export function errorText(error: unknown): string {
  return typeof error === 'string' ? error : errorMessage(error)
}

/**
 * A failure written out whatever it is: a text as it is, an error's message (even an empty one),
 * anything else as JSON text or, failing that, its plain form; '' for nothing at all. For
 * rejections that must always say something.
 */
export function describeFailure(error: unknown): string {
  if (error === null || error === undefined) return ''
  if (typeof error === 'string' || (typeof error === 'object' && 'message' in error)) return errorText(error)
  try {
    const json = JSON.stringify(error)
    if (json !== undefined) return json
  } catch {
    // a cycle or a BigInt: the plain form below
  }
  return String(error)
}

/** `error` as an Error whose message is its text: what every service rejection should be. */
export function asError(error: unknown, fallback = ''): Error {
  if (error instanceof Error && error.message !== '') return error
  return new Error(describeFailure(error) || fallback)
}

function shown(text: string, error: unknown, fallbackKey: string): ShownMessage {
  if (error instanceof FrameError) return error.values ? { key: error.key, values: error.values } : { key: error.key }
  return text.trim() !== '' ? { text } : { key: fallbackKey }
}

/** What to show for `error`: its key, its own non-empty text, or `fallbackKey`. */
export function shownMessage(error: unknown, fallbackKey: string): ShownMessage {
  return shown(errorText(error), error, fallbackKey)
}

/**
 * The backup page's rule: only errors of the page's own services (error objects) are shown with
 * their text; a native command's plain text is not shown, `fallbackKey` is.
 */
export function shownServiceMessage(error: unknown, fallbackKey: string): ShownMessage {
  return shown(errorMessage(error), error, fallbackKey)
}

/**
 * The rule of pages whose texts are fixed rather than catalogue entries (the projects pages):
 * the failure's own text, else `fallbackText` itself.
 */
export function shownFixedMessage(error: unknown, fallbackText: string): ShownMessage {
  const message = shownMessage(error, fallbackText)
  return 'key' in message && !(error instanceof FrameError) ? { text: fallbackText } : message
}

/** The text of a shown message in the current language; empty for none. */
export function messageText(message: ShownMessage | null, t: Translate): string {
  if (!message) return ''
  if ('text' in message) return message.text
  return message.values ? t(message.key, message.values) : t(message.key)
}
