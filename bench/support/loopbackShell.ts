// A Node client of the program's loopback bridge: starts `zelvora-pos --serve` on a fresh data
// folder and installs, as the page's shell interface, one that sends every call as POST /ipc.
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import type { ShellInterface } from '../../ui/src/bridge/shellInterface'
import { startServe } from './serveProcess'

export interface BenchShell {
  /** A few words on what answers the calls, for the report. */
  label: string
  stop(): Promise<void>
}

/** Starts the binary and makes it the page's shell; `stop()` ends it and removes the folder. */
export async function startLoopbackShell(binary: string): Promise<BenchShell> {
  const dataDir = mkdtempSync(join(tmpdir(), 'zelvora-bench-'))
  const serve = await startServe(binary, dataDir)

  const shell: ShellInterface = {
    platform: 'linux',
    serverApiBase: '',
    async invoke(cmd, args) {
      const answer = await serve.call(cmd, args)
      if (!answer.ok) throw answer.error
      return answer.value
    },
    transformCallback: () => 0,
    unregisterCallback: () => {},
  }
  window.__ZELVORA__ = shell

  return {
    label: `${binary} --serve (loopback bridge)`,
    async stop() {
      delete window.__ZELVORA__
      await serve.stop()
      rmSync(dataDir, { recursive: true, force: true })
    },
  }
}
