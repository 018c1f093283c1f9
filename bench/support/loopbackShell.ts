// A Node client of the program's loopback bridge: starts `zelvora-pos --serve` on a fresh data
// folder and installs, as the page's shell interface, one that sends every call as POST /ipc.
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { Agent, request } from 'node:http'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import type { ShellInterface } from '../../ui/src/bridge/shellInterface'

export interface BenchShell {
  /** A few words on what answers the calls, for the report. */
  label: string
  stop(): Promise<void>
}

interface IpcAnswer {
  ok: boolean
  value?: unknown
  error?: unknown
}

const READY_LINE = /serving on http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+)/

// Waits for the line that names the port and the token; fails when the program ends first.
function waitForAddress(child: ChildProcess): Promise<{ port: number; token: string }> {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! })
    lines.on('line', (line) => {
      const m = READY_LINE.exec(line)
      if (m) resolve({ port: Number(m[1]), token: m[2] })
    })
    child.once('exit', (code) => reject(new Error(`zelvora-pos ended before serving (${code})`)))
  })
}

// One POST /ipc over a kept-alive connection (Node's fetch costs more per call than the bridge).
function post(agent: Agent, port: number, token: string, body: string): Promise<IpcAnswer> {
  return new Promise((resolve, reject) => {
    const call = request(
      {
        host: '127.0.0.1', port, path: '/ipc', method: 'POST', agent,
        headers: {
          'Content-Type': 'application/json',
          'Content-Length': Buffer.byteLength(body),
          'X-Zelvora-Token': token,
        },
      },
      (response) => {
        let text = ''
        response.setEncoding('utf8')
        response.on('data', (chunk: string) => (text += chunk))
        response.on('end', () => {
          if (response.statusCode !== 200) reject(`${response.statusCode} ${text}`)
          else resolve(JSON.parse(text) as IpcAnswer)
        })
      },
    )
    call.on('error', reject)
    call.end(body)
  })
}

/** Starts the binary and makes it the page's shell; `stop()` ends it and removes the folder. */
export async function startLoopbackShell(binary: string): Promise<BenchShell> {
  const dataDir = mkdtempSync(join(tmpdir(), 'zelvora-bench-'))
  const child = spawn(binary, ['--serve'], {
    env: { ...process.env, ZELVORA_DATA_DIR: dataDir },
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  const { port, token } = await waitForAddress(child)
  const agent = new Agent({ keepAlive: true, maxSockets: 1 })

  const shell: ShellInterface = {
    platform: 'linux',
    serverApiBase: '',
    async invoke(cmd, args) {
      const answer = await post(agent, port, token, JSON.stringify({ cmd, args }))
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
      agent.destroy()
      const ended = new Promise((resolve) => child.once('exit', resolve))
      child.kill('SIGTERM')
      await ended
      rmSync(dataDir, { recursive: true, force: true })
    },
  }
}
