// Counts the calls a page makes through its shell interface and the SQL statements they carry
// (a batch counts each of its statements).
import type { ShellInterface } from '../../ui/src/bridge/shellInterface'

export interface CallCounts {
  calls: number
  statements: number
}

function statementsOf(cmd: string, args: Record<string, unknown>): number {
  if (cmd === 'plugin:sql|batch') return Array.isArray(args.statements) ? args.statements.length : 0
  return cmd === 'plugin:sql|execute' || cmd === 'plugin:sql|select' ? 1 : 0
}

/** Wraps the shell's invoke in place and answers the live counts. */
export function countCalls(shell: ShellInterface): CallCounts {
  const counts: CallCounts = { calls: 0, statements: 0 }
  const invoke = shell.invoke.bind(shell)
  shell.invoke = (cmd, args, options) => {
    counts.calls += 1
    counts.statements += statementsOf(cmd, args)
    return invoke(cmd, args, options)
  }
  return counts
}
