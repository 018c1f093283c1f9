/**
 * A private CUPS server with raw queues inside one temporary folder, for tests that print through
 * the real program: start the binary with `CUPS_SERVER: cups.server` and read what each queue got.
 *
 *   const cups = startPrivateCups(['receipt80'])
 *   await cups.delivered('receipt80')     the bytes of the queue's last job, once nothing is pending
 *   cups.completedJobs('receipt80')       how many jobs the queue has finished
 *   cups.stop()                           stops cupsd and removes the folder
 */
import { spawnSync } from 'node:child_process'
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..')
const cupsScript = join(root, 'tests/native/printing/private_cups.sh')

export interface PrivateCups {
  /** The folder the test may use for more (the program's data folder, say). */
  dir: string
  /** The scheduler's socket, as CUPS_SERVER. */
  server: string
  delivered(queue: string): Promise<Buffer>
  completedJobs(queue: string): number
  stop(): void
}

export function startPrivateCups(queues: string[]): PrivateCups {
  const dir = mkdtempSync(join(tmpdir(), 'zelvora-e2e-print-'))
  const cupsDir = join(dir, 'cups')
  // The queue's filter runs as the user lp and must reach the folder.
  chmodSync(dir, 0o755)
  mkdirSync(cupsDir)
  const started = spawnSync('bash', [cupsScript, 'start', cupsDir, ...queues], { encoding: 'utf8' })
  if (started.status !== 0) throw new Error('private cupsd: ' + started.stderr)
  const server = started.stdout.trim()
  const env = { ...process.env, CUPS_SERVER: server }
  const lpstat = (args: string[]) => spawnSync('lpstat', args, { env, encoding: 'utf8' }).stdout
  return {
    dir,
    server,
    async delivered(queue) {
      for (let i = 0; i < 600 && lpstat(['-o', queue]).trim() !== ''; i++) await new Promise((r) => setTimeout(r, 50))
      return readFileSync(join(cupsDir, 'out', `${queue}.bin`))
    },
    completedJobs: (queue) => lpstat(['-W', 'completed', '-o', queue]).split('\n').filter((l) => l.trim()).length,
    stop() {
      spawnSync('bash', [cupsScript, 'stop', cupsDir])
      rmSync(dir, { recursive: true, force: true })
    },
  }
}
