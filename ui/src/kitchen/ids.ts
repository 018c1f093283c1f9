/**
 * A text id: the prefix, an underscore and a random UUID. Without a UUID source (an insecure
 * context), the prefix, the time in milliseconds in base 36 and ten random base-36 characters.
 */
export function newPrefixedId(prefix: string): string {
  const uuid = globalThis.crypto?.randomUUID?.()
  if (uuid) return `${prefix}_${uuid.toLowerCase()}`
  return `${prefix}_${Date.now().toString(36)}_${randomBase36(10)}`
}

function randomBase36(length: number): string {
  let text = ''
  while (text.length < length) text += Math.floor(Math.random() * 36).toString(36)
  return text
}

export const KITCHEN_ID_PREFIX = {
  station: 'kst',
  categoryStation: 'kcs',
  order: 'kord',
  item: 'kitem',
} as const
