// The tiny interface the shell injects into the page before any page script runs. Both
// transports (the window and the loopback server) and the test harness provide it; nothing but
// ui/src/bridge reads it.

export type ShellCallback = (payload: unknown) => void

export interface ShellInterface {
  /** Sends one call; resolves with the answer, rejects with the error value (a text). */
  invoke(cmd: string, args: Record<string, unknown>, options?: unknown): Promise<unknown>
  /** Registers a page callback (for events); answers its id. `once` drops it after one call. */
  transformCallback(callback: ShellCallback, once: boolean): number
  unregisterCallback(id: number): void
  /** "linux" here; the page tests it for "android". */
  platform: string
  /** The maker's web API base address, published by the native side. */
  serverApiBase: string
}

declare global {
  interface Window {
    __ZELVORA__?: ShellInterface
  }
}

export function shellInterface(): ShellInterface | undefined {
  return typeof window === 'undefined' ? undefined : window.__ZELVORA__
}
