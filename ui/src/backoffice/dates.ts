// Date texts the back-office forms start from.

/** Today's date as the UTC clock gives it (year-month-day): the forms' default date. */
export function todayUtcDate(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10)
}
