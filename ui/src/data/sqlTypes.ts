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
}

/** A batch statement's answer: its counts, or its rows when it asked for them. */
export type BatchResult = ExecuteResult | Record<string, unknown>[]
