// What the SQL plugin ("plugin:sql|…") takes and answers.

export type SqlValue = string | number | boolean | null

export interface ExecuteResult {
  rowsAffected: number
  lastInsertId: number | null
}

export interface BatchStatement {
  query: string
  values?: SqlValue[]
}
