// Readers the project services share: how a loosely typed column or input becomes a number, a
// text or a percentage. Each says what a missing or malformed value becomes.
import { finiteOr, finiteOrNull, isMissing, nowIso, trimOrNull } from '../data/values'

/** Not given: null, undefined or blank text (an empty form field). */
export function isBlank(value: unknown): boolean {
  return isMissing(value) || (typeof value === 'string' && value.trim() === '')
}

/** A finite number; 0 when missing, empty or not a number. */
export function amountOf(value: unknown): number {
  return isBlank(value) ? 0 : finiteOr(value, 0)
}

/** An amount raised to 0 when negative, missing or not a number. */
export function atLeastZero(value: unknown): number {
  return Math.max(0, amountOf(value))
}

/** Clamped to 0..100; 0 when not a number. */
export function percentOf(value: unknown): number {
  return Math.min(100, Math.max(0, amountOf(value)))
}

/** The column's text, or empty text when it is missing. */
export function textOf(value: unknown): string {
  return isMissing(value) ? '' : String(value)
}

/** A number column that may be null. */
export function numberOrNull(value: unknown): number | null {
  return finiteOrNull(value)
}

/** `value` when it is one of `allowed`, else `fallback`. */
export function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return (allowed as readonly unknown[]).includes(value) ? (value as T) : fallback
}

/** Trimmed text, or `fallback` when that is empty. */
export function trimmedOr(value: unknown, fallback: string): string {
  return trimOrNull(value) ?? fallback
}

/** Today's date as the services store it: the UTC date of now (YYYY-MM-DD). */
export function todayUtc(): string {
  return nowIso().slice(0, 10)
}

/** Names collected by GROUP_CONCAT, split at each comma, trimmed, empty pieces dropped. */
export function splitNames(value: unknown): string[] {
  if (isMissing(value)) return []
  return String(value)
    .split(',')
    .map((name) => name.trim())
    .filter((name) => name !== '')
}
