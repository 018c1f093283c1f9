export { invokeCommand } from './invokeCommand'
export { listenEvent, type ShellEvent, type UnlistenFn, type ListenOptions } from './listenEvent'
export { shellInterface, type ShellInterface } from './shellInterface'

import { shellInterface } from './shellInterface'

/** The platform name published by the shell ("linux" here). */
export function platformName(): string {
  return shellInterface()?.platform ?? 'linux'
}
