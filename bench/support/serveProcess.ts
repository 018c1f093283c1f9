// `zelvora-pos --serve` as a process the benchmark controls: started on a data folder it names,
// called over POST /ipc (one kept-alive connection per caller), and ended politely or with
// SIGKILL. Every process started here is ended when the benchmark's process ends.
import { spawn, type ChildProcess } from 'node:child_process'
import { Agent, request } from 'node:http'
import { createInterface } from 'node:readline'

export type IpcAnswer = { ok: true; value: unknown } | { ok: false; error: string }

export interface ServeProcess {
  child: ChildProcess
  pid: number
  port: number
  token: string
  /** One call; rejects when the connection fails (the process is gone). */
  call(cmd: string, args?: Record<string, unknown>): Promise<IpcAnswer>
  /** SIGKILL, and waits until it is gone. */
  kill(): Promise<void>
  /** SIGTERM (SIGKILL after 10 s), and waits until it is gone. */
  stop(): Promise<void>
}

const READY_LINE = /serving on http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+)/
const running = new Set<ChildProcess>()
process.once('exit', () => {
  for (const child of running) child.kill('SIGKILL')
})

export async function startServe(
  binary: string,
  dataDir: string,
  env: Record<string, string> = {},
  runUnder: string[] = [],
): Promise<ServeProcess> {
  const [program, ...args] = [...runUnder, binary, '--serve']
  const child = spawn(program, args, {
    env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0', ...env, ZELVORA_DATA_DIR: dataDir },
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  running.add(child)
  const gone = new Promise<void>((resolve) => child.once('exit', () => resolve()))
  void gone.then(() => running.delete(child))
  const { port, token } = await new Promise<{ port: number; token: string }>((resolve, reject) => {
    createInterface({ input: child.stdout! }).on('line', (line) => {
      const m = READY_LINE.exec(line)
      if (m) resolve({ port: Number(m[1]), token: m[2] })
    })
    child.once('exit', (code) => reject(new Error(`zelvora-pos ended before serving (${code})`)))
  })
  const agent = new Agent({ keepAlive: true })
  const call = (cmd: string, callArgs: Record<string, unknown> = {}) =>
    new Promise<IpcAnswer>((resolve, reject) => {
      const body = JSON.stringify({ cmd, args: callArgs })
      const req = request(
        {
          host: '127.0.0.1', port, path: '/ipc', method: 'POST', agent,
          headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), 'X-Zelvora-Token': token },
        },
        (res) => {
          const chunks: Buffer[] = []
          res.on('data', (c: Buffer) => chunks.push(c))
          res.on('end', () => {
            const text = Buffer.concat(chunks).toString()
            if (res.statusCode !== 200) reject(new Error(`${res.statusCode} ${text}`))
            else resolve(JSON.parse(text) as IpcAnswer)
          })
          res.on('error', reject)
        },
      )
      req.on('error', reject)
      req.end(body)
    })
  const end = async (signal: NodeJS.Signals) => {
    agent.destroy()
    if (child.exitCode === null && child.signalCode === null) {
      const force = setTimeout(() => child.kill('SIGKILL'), 10_000)
      child.kill(signal)
      await gone
      clearTimeout(force)
    }
  }
  return { child, pid: child.pid ?? 0, port, token, call, kill: () => end('SIGKILL'), stop: () => end('SIGTERM') }
}

/** The value of a call that must succeed. */
export async function value<T>(answer: Promise<IpcAnswer>): Promise<T> {
  const a = await answer
  if (!a.ok) throw new Error(a.error)
  return a.value as T
}
