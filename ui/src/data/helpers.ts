// Small helpers shared by every data service.

/** A new random UUID as text, for document rows. */
export function newLocalId(): string {
  return crypto.randomUUID()
}

/** The value as trimmed text (null and absent read as empty); null when that is empty. */
export function trimOrNull(value: unknown): string | null {
  if (value === null || value === undefined) return null
  const text = String(value).trim()
  return text === '' ? null : text
}

/** The current time as ISO-8601 UTC text. */
export function nowIso(): string {
  return new Date().toISOString()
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

/**
 * A value as JSON text for a TEXT column: null for null or undefined; the JSON text otherwise
 * (a text keeps its quotes); its plain text form when JSON cannot hold it (a cycle, a BigInt);
 * null when even that fails.
 */
export function toJsonText(value: unknown): string | null {
  if (value === null || value === undefined) return null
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
