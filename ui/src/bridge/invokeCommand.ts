import { shellInterface, type ShellInterface } from './shellInterface'

const READY_POLL_MS = 50

// Calls made before the shell's interface exists wait here, in call order.
const waiting: Array<(shell: ShellInterface) => void> = []
let pollTimer: ReturnType<typeof setTimeout> | null = null

function drainWhenReady(): void {
  const shell = shellInterface()
  if (!shell) {
    pollTimer = setTimeout(drainWhenReady, READY_POLL_MS)
    return
  }
  pollTimer = null
  for (const send of waiting.splice(0)) send(shell)
}

function withShell(send: (shell: ShellInterface) => void): void {
  const shell = shellInterface()
  if (shell && waiting.length === 0) {
    send(shell)
    return
  }
  waiting.push(send)
  if (pollTimer === null) pollTimer = setTimeout(drainWhenReady, READY_POLL_MS)
}

/** Resolves once the shell's interface is there (after the calls queued before it). */
export function shellReady(): Promise<ShellInterface> {
  return new Promise((resolve) => withShell(resolve))
}

/**
 * Calls an application command ("print_raw") or a plugin command ("plugin:sql|select").
 * Resolves with the answer (null stays null) or rejects with the error value itself — a text
 * for the shell's refusals and the application's commands. Settles exactly once.
 */
export function invokeCommand<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
  options?: unknown,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let settled = false
    withShell((shell) => {
      shell.invoke(name, args, options).then(
        (value) => {
          if (settled) return
          settled = true
          resolve((value === undefined ? null : value) as T)
        },
        (error: unknown) => {
          if (settled) return
          settled = true
          reject(error)
        },
      )
    })
  })
}
