// What the SQL plugin ("plugin:sql|…") takes and answers.

export type SqlValue = string | number | boolean | null

export interface ExecuteResult {
  rowsAffected: number
  lastInsertId: number | null
}

export interface BatchStatement {
  query: string
  values?: SqlValue[]
  /** Answer the statement's rows (as select does) in place of its counts. */
  rows?: boolean
  /** Fail the whole batch (GUARD_CHANGED_NOTHING) when the statement changes no row. */
  mustChange?: boolean
}

/** The plugin's text for a batch whose `mustChange` statement changed no row. */
export const GUARD_CHANGED_NOTHING = 'a guarded statement of the batch changed no row'

/** A batch statement's answer: its counts, or its rows when it asked for them. */
export type BatchResult = ExecuteResult | Record<string, unknown>[]
