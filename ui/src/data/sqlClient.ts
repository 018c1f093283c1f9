import { invokeCommand } from '../bridge'
import type { BatchResult, BatchStatement, ExecuteResult, SqlValue } from './sqlTypes'

/** A database opened through the shell's SQL plugin; every operation is one bridge call. */
export class SqlDatabase {
  constructor(readonly url: string) {}

  static async load(url: string): Promise<SqlDatabase> {
    const name = await invokeCommand<string>('plugin:sql|load', { db: url })
    return new SqlDatabase(name ?? url)
  }

  execute(query: string, values: SqlValue[] = []): Promise<ExecuteResult> {
    return invokeCommand<ExecuteResult>('plugin:sql|execute', { db: this.url, query, values })
  }

  select<T = Record<string, unknown>>(query: string, values: SqlValue[] = []): Promise<T[]> {
    return invokeCommand<T[]>('plugin:sql|select', { db: this.url, query, values })
  }

  /** Runs every statement in one transaction: all are stored, or none and the first error rejects. */
  batch(statements: BatchStatement[]): Promise<ExecuteResult[]> {
    return this.batchWithRows(statements) as Promise<ExecuteResult[]>
  }

  /**
   * As batch; a statement with `rows` answers its rows, so a document's reads ride with it, and one
   * with `mustChange` fails the batch when it changes nothing.
   */
  batchWithRows(statements: BatchStatement[]): Promise<BatchResult[]> {
    return invokeCommand<BatchResult[]>('plugin:sql|batch', {
      db: this.url,
      statements: statements.map((s) => ({
        query: s.query,
        values: s.values ?? [],
        ...(s.rows ? { rows: true } : {}),
        ...(s.mustChange ? { mustChange: true } : {}),
      })),
    })
  }

  close(): Promise<void> {
    return invokeCommand<void>('plugin:sql|close', { db: this.url })
  }
}
