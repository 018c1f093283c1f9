// The schema step's statements gathered into one batch until a read needs the file's answer:
// a new file is laid out in a handful of calls and commits instead of one per group. The order of
// the statements is the step's own; a read simply rides at the end of the batch before it.
import type { SqlDatabase } from '../sqlClient'
import type { BatchResult, BatchStatement } from '../sqlTypes'

/** Writes worked out from a read, with the console lines they earn once stored. */
export interface PlannedWrites {
  statements: BatchStatement[]
  logged: Array<() => void>
}

export class SchemaBatch {
  private statements: BatchStatement[] = []
  private logged: Array<() => void> = []

  constructor(private readonly database: SqlDatabase) {}

  add(queries: readonly string[]): void {
    for (const query of queries) this.statements.push({ query, values: [] })
  }

  write(planned: PlannedWrites): void {
    this.statements.push(...planned.statements)
    this.logged.push(...planned.logged)
  }

  /** Sends what is gathered, `reads` last, and answers the reads' results in their order. */
  async read(reads: BatchStatement[]): Promise<BatchResult[]> {
    const results = await this.send([...this.statements, ...reads])
    return results.slice(results.length - reads.length)
  }

  /** Sends what is gathered. */
  async finish(): Promise<void> {
    if (this.statements.length > 0) await this.send(this.statements)
  }

  private async send(statements: BatchStatement[]): Promise<BatchResult[]> {
    const results = await this.database.batchWithRows(statements)
    const logged = this.logged
    this.statements = []
    this.logged = []
    for (const line of logged) line()
    return results
  }
}

/** The rows a read of a batch answered. */
export function rowsOf<T = Record<string, unknown>>(result: BatchResult | undefined): T[] {
  return Array.isArray(result) ? (result as T[]) : []
}
