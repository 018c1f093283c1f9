// The report's period: two local calendar days, both included. Presets are read on the local
// clock; the period before has the same length and ends the moment this one starts.

export type Preset = 'today' | 'yesterday' | 'week' | 'month' | 'custom'

export interface Period {
  /** Year-month-day. */
  from: string
  to: string
}

const DAY_MS = 86_400_000

/** A local date as year-month-day. */
export function localDay(moment: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0')
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`
}

function startOf(day: string): Date {
  const [y, m, d] = day.split('-').map(Number)
  return new Date(y, m - 1, d, 0, 0, 0, 0)
}

function endOf(day: string): Date {
  const [y, m, d] = day.split('-').map(Number)
  return new Date(y, m - 1, d, 23, 59, 59, 999)
}

/** The dates a preset stands for at `now`; the week starts on Monday (Sunday is its 7th day). */
export function presetPeriod(preset: Exclude<Preset, 'custom'>, now: Date = new Date()): Period {
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate())
  const shifted = (days: number) => new Date(today.getFullYear(), today.getMonth(), today.getDate() + days)
  switch (preset) {
    case 'today':
      return { from: localDay(today), to: localDay(today) }
    case 'yesterday':
      return { from: localDay(shifted(-1)), to: localDay(shifted(-1)) }
    case 'week':
      return { from: localDay(shifted(-((today.getDay() + 6) % 7))), to: localDay(today) }
    case 'month':
      return { from: localDay(new Date(today.getFullYear(), today.getMonth(), 1)), to: localDay(today) }
  }
}

/** The period of the same length that ends 1 ms before `period` starts. */
export function previousPeriod(period: Period): Period {
  const from = startOf(period.from).getTime()
  const length = endOf(period.to).getTime() - from + 1
  const end = from - 1
  const start = end - (length - 1)
  return { from: localDay(new Date(start)), to: localDay(new Date(end)) }
}

/** The number of days of a period (for the chart's labels). */
export function periodDays(period: Period): number {
  return Math.round((startOf(period.to).getTime() - startOf(period.from).getTime()) / DAY_MS) + 1
}
