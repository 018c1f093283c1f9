// The generic value helpers every subsystem shares: readers for loosely typed values (request
// payloads built by screens, stored JSON, rows whose columns SQLite types loosely), money
// rounding, new ids and the current time. Each reader says what it does with a missing or
// malformed value.

export type JsonRecord = Record<string, unknown>

/** True for undefined and null: the value was not given. */
export function isMissing(value: unknown): value is null | undefined {
  return value === null || value === undefined
}

/** `Number(value)` when that is finite; `fallback` otherwise (missing, NaN, text that is no number). */
export function finiteOr(value: unknown, fallback: number): number {
  if (isMissing(value)) return fallback
  const n = Number(value)
  return Number.isFinite(n) ? n : fallback
}

/** `Number(value)` when finite, else null. */
export function finiteOrNull(value: unknown): number | null {
  if (isMissing(value)) return null
  const n = Number(value)
  return Number.isFinite(n) ? n : null
}

/** A row id as stored: null for 0, missing, empty text or no number (an unset id is never 0). */
export function idOrNull(value: unknown): number | null {
  if (value === '') return null
  const id = finiteOrNull(value)
  return id === null || id === 0 ? null : id
}

/** The value's text form, or null when it is missing. */
export function textOrNull(value: unknown): string | null {
  return isMissing(value) ? null : String(value)
}

/** The value as trimmed text (null and absent read as empty); null when that is empty. */
export function trimOrNull(value: unknown): string | null {
  if (isMissing(value)) return null
  const text = String(value).trim()
  return text === '' ? null : text
}

/** A plain object (not an array), else null. */
export function asRecord(value: unknown): JsonRecord | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonRecord) : null
}

/** Parses JSON text into a record; empty, invalid or non-object JSON gives an empty record. */
export function parseJsonRecord(text: unknown): JsonRecord {
  if (typeof text !== 'string' || text.trim() === '') return {}
  try {
    return asRecord(JSON.parse(text)) ?? {}
  } catch {
    return {}
  }
}

/** Element `index` of `list` when it is an array; undefined otherwise. */
export function elementAt(list: unknown, index: number): unknown {
  return Array.isArray(list) ? list[index] : undefined
}

/**
 * A value as JSON text for a TEXT column: null for null or undefined; the JSON text otherwise
 * (a text keeps its quotes); its plain text form when JSON cannot hold it (a cycle, a BigInt);
 * null when even that fails.
 */
export function toJsonText(value: unknown): string | null {
  if (isMissing(value)) return null
  try {
    const json = JSON.stringify(value)
    if (json !== undefined) return json
  } catch {
    // falls through to the plain text form
  }
  try {
    return String(value)
  } catch {
    return null
  }
}

/** `value` padded with zeros to at least `width` digits (7 → "007"; 1234 stays "1234"). */
export function zeroPad(value: number, width: number): string {
  return String(value).padStart(width, '0')
}

/**
 * Rounds the way a fixed-decimal rendering of the number does (nearer neighbour, an exact half
 * away from zero) and takes the text back as a number. Non-finite values pass through.
 */
export function roundTo(value: number, decimals: number): number {
  if (!Number.isFinite(value)) return value
  return Number(value.toFixed(decimals))
}

/** Half a halala: an amount below it shows as 0.00. */
export const HALF_HALALA = 0.005

/** Money rounded to 2 decimals. */
export function roundMoney(value: number): number {
  return roundTo(value, 2)
}

/** A new random UUID as text, for document rows. */
export function newLocalId(): string {
  return crypto.randomUUID()
}

/** The current time as ISO-8601 UTC text. */
export function nowIso(): string {
  return new Date().toISOString()
}
