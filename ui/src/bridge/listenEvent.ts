import { invokeCommand, shellReady } from './invokeCommand'

export type EventTarget =
  | { kind: 'Any' }
  | { kind: 'AnyLabel'; label: string }
  | Record<string, unknown>

export interface ShellEvent<T> {
  event: string
  id: number
  payload: T
}

export interface ListenOptions {
  target?: string | EventTarget
}

export type UnlistenFn = () => Promise<void>

function eventTarget(target: ListenOptions['target']): EventTarget {
  if (target === undefined) return { kind: 'Any' }
  if (typeof target === 'string') return { kind: 'AnyLabel', label: target }
  return target
}

/**
 * Subscribes `handler` to the named event; answers the function that ends the subscription.
 * The unlisten function first drops the local handler, then tells the shell.
 */
export async function listenEvent<T = unknown>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
  options: ListenOptions = {},
): Promise<UnlistenFn> {
  const shell = await shellReady()
  const handlerId = shell.transformCallback((raw) => handler(raw as ShellEvent<T>), false)
  const eventId = await invokeCommand<number>('plugin:event|listen', {
    event,
    target: eventTarget(options.target),
    handler: handlerId,
  })
  return async () => {
    shell.unregisterCallback(handlerId)
    await invokeCommand('plugin:event|unlisten', { event, eventId })
  }
}
