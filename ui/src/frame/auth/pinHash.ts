// PINs are stored as "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>": PBKDF2 with HMAC-SHA-256
// over the PIN's UTF-8 bytes, a fresh 16-byte salt and a 32-byte key. The count travels with the
// hash, so raising it later leaves every stored PIN valid. Older rows hold 64 hex digits of an
// unsalted SHA-256; they still verify and are re-hashed by the caller at the next sign-in.
// Nothing here logs a PIN or a hash.

const SCHEME = 'pbkdf2-sha256'
const SALT_BYTES = 16
const KEY_BYTES = 32
const LEGACY_FORM = /^[0-9a-fA-F]{64}$/

/**
 * Iterations for new hashes: about 0.12 s per hash on a current desktop core, so a sign-in (one
 * hash) stays under half a second even on a till three times slower, while still costing a
 * guesser three times the old 100,000 floor.
 */
export const PIN_HASH_ITERATIONS = 310_000

// Stored counts outside this range are refused, so a damaged row cannot stall the page.
const MIN_ITERATIONS = 1
const MAX_ITERATIONS = 10_000_000

export interface PinCheck {
  /** The PIN matches the stored value. */
  valid: boolean
  /** The stored value is the older unsalted form and should be replaced by `hashPin(pin)`. */
  legacy: boolean
}

const encoder = new TextEncoder()

function toHex(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')
}

function fromHex(hex: string): Uint8Array | null {
  if (hex.length % 2 !== 0 || !/^[0-9a-fA-F]*$/.test(hex)) return null
  const out = new Uint8Array(hex.length / 2)
  for (let i = 0; i < out.length; i++) out[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16)
  return out
}

// Compares without an early exit, so the time taken says nothing about where bytes differ.
function equalInConstantTime(a: Uint8Array, b: Uint8Array): boolean {
  let diff = a.length ^ b.length
  const length = Math.max(a.length, b.length)
  for (let i = 0; i < length; i++) diff |= (a[i] ?? 0) ^ (b[i] ?? 0)
  return diff === 0
}

async function derive(pin: string, salt: Uint8Array, iterations: number): Promise<Uint8Array> {
  const key = await crypto.subtle.importKey('raw', encoder.encode(pin), 'PBKDF2', false, ['deriveBits'])
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: salt as BufferSource, iterations },
    key,
    KEY_BYTES * 8,
  )
  return new Uint8Array(bits)
}

/** The stored text for `pin`, with a fresh salt; never the same twice for the same PIN. */
export async function hashPin(pin: string, iterations: number = PIN_HASH_ITERATIONS): Promise<string> {
  const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES))
  const key = await derive(pin, salt, iterations)
  return `${SCHEME}$${iterations}$${toHex(salt)}$${toHex(key)}`
}

async function verifySalted(pin: string, stored: string): Promise<boolean> {
  const parts = stored.split('$')
  if (parts.length !== 4 || parts[0] !== SCHEME || !/^\d+$/.test(parts[1])) return false
  const iterations = Number(parts[1])
  if (iterations < MIN_ITERATIONS || iterations > MAX_ITERATIONS) return false
  const salt = fromHex(parts[2])
  const expected = fromHex(parts[3])
  if (!salt || salt.length === 0 || !expected || expected.length !== KEY_BYTES) return false
  return equalInConstantTime(await derive(pin, salt, iterations), expected)
}

async function verifyLegacy(pin: string, stored: string): Promise<boolean> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', encoder.encode(pin)))
  return equalInConstantTime(digest, fromHex(stored.toLowerCase())!)
}

/**
 * Checks `pin` against a stored value of either form. Never throws for a malformed stored value:
 * that simply does not match.
 */
export async function verifyPin(pin: string, stored: string | null | undefined): Promise<PinCheck> {
  const text = typeof stored === 'string' ? stored : ''
  if (LEGACY_FORM.test(text)) return { valid: await verifyLegacy(pin, text), legacy: true }
  return { valid: await verifySalted(pin, text), legacy: false }
}
