// Readers for loosely typed values: request payloads built by screens, stored JSON and rows whose
// columns SQLite types loosely. Each says what it does with a missing or malformed value.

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

/** The value's text form, or null when it is missing. */
export function textOrNull(value: unknown): string | null {
  return isMissing(value) ? null : String(value)
}

/** A plain object (not an array), else null. */
export function asRecord(value: unknown): JsonRecord | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as JsonRecord)
    : null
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

/** A row id from a loosely typed value: its number, or null when it is missing, not a number or 0. */
export function idOrNull(value: unknown): number | null {
  const id = finiteOrNull(value)
  return id === null || id === 0 ? null : id
}
