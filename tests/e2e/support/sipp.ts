/**
 * sipp peers on loopback for the softphone tests, with the native tests' scenarios:
 *
 *   const port = await freeUdpPort()
 *   const pbx = startPbx(port, await freeMediaPort())   // registrar (alice / s3cret-pw) and callee
 *   await untilHeld(port)                               // before the engine talks to it
 *   const caller = startCaller('uac_answered.xml', 'alice', enginePort)   // one call towards us
 *   await exitOf(caller)                                // sipp's exit code (0: scenario passed)
 */
import { spawn, type ChildProcess } from 'node:child_process'
import { createSocket } from 'node:dgram'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const scenarios = join(resolve(dirname(fileURLToPath(import.meta.url)), '../..'), 'native/softphone/sipp')

export function freeUdpPort(): Promise<number> {
  return new Promise((done) => {
    const socket = createSocket('udp4')
    socket.bind(0, '127.0.0.1', () => {
      const { port } = socket.address()
      socket.close(() => done(port))
    })
  })
}

/** An even port for RTP (its odd neighbour carries RTCP). */
export async function freeMediaPort(): Promise<number> {
  return (await freeUdpPort()) & ~1 || 26000
}

/** Resolves once something holds the UDP port on loopback (our own bind then fails), bounded. */
export async function untilHeld(port: number, timeoutMs = 10_000): Promise<void> {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const held = await new Promise<boolean>((done) => {
      const socket = createSocket('udp4')
      socket.once('error', () => done(true))
      socket.bind(port, '127.0.0.1', () => socket.close(() => done(false)))
    })
    if (held) return
    if (Date.now() > deadline) throw new Error(`nothing took UDP port ${port}`)
    await new Promise((r) => setTimeout(r, 20))
  }
}

export function startPbx(port: number, mediaPort: number): ChildProcess {
  return spawn(
    'sipp',
    ['-sf', join(scenarios, 'pbx.xml'), '-i', '127.0.0.1', '-p', String(port), '-mp', String(mediaPort),
      '-rtp_echo', '-nostdin', '-timeout', '60s'],
    { stdio: 'ignore' },
  )
}

/** One call from sipp, running `scenario`, to `user` at our SIP port on loopback. */
export async function startCaller(scenario: string, user: string, targetPort: number): Promise<ChildProcess> {
  return spawn(
    'sipp',
    ['-sf', join(scenarios, scenario), '-i', '127.0.0.1', '-p', String(await freeUdpPort()), '-mp', String(await freeMediaPort()),
      '-rtp_echo', '-s', user, `127.0.0.1:${targetPort}`, '-m', '1', '-nostdin', '-timeout', '30s'],
    { stdio: 'ignore' },
  )
}

export function exitOf(peer: ChildProcess): Promise<number | null> {
  if (peer.exitCode !== null) return Promise.resolve(peer.exitCode)
  return new Promise((done) => peer.once('exit', (code) => done(code)))
}
