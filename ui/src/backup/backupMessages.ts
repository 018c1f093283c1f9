// What the backup page shows for a failure. The native commands reject with plain texts, not
// error objects, so only errors thrown by the page's own services (which carry a message) are
// shown as they are; everything else shows the page's catalogue text for the action.
import type { ShownMessage } from '../frame/messages'

export function backupFailureMessage(error: unknown, fallbackKey: string): ShownMessage {
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message
    if (typeof message === 'string' && message.trim() !== '') return { text: message }
  }
  return { key: fallbackKey }
}
