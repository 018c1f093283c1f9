// Turns whatever a failed operation rejected with into what the user sees. The frame's own
// refusals carry a catalogue key, so they follow a language switch while shown; the data
// services' fixed Arabic texts and native error texts are shown as they are.

/** A refusal whose text is the catalogue entry `key`. */
export class FrameError extends Error {
  constructor(readonly key: string) {
    super(key)
    this.name = 'FrameError'
  }
}

/** A message on screen: a catalogue key (translated when shown) or a text shown unchanged. */
export type ShownMessage = { key: string } | { text: string }

/** What to show for `error`: its key, its own non-empty text, or `fallbackKey`. */
export function shownMessage(error: unknown, fallbackKey: string): ShownMessage {
  if (error instanceof FrameError) return { key: error.key }
  if (typeof error === 'string' && error.trim() !== '') return { text: error }
  if (error instanceof Error && error.message.trim() !== '') return { text: error.message }
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message
    if (typeof message === 'string' && message.trim() !== '') return { text: message }
  }
  return { key: fallbackKey }
}

/** The text of a shown message in the current language; empty for none. */
export function messageText(message: ShownMessage | null, t: (key: string) => string): string {
  if (!message) return ''
  return 'key' in message ? t(message.key) : message.text
}
