// A fake of the maker's web API on loopback, for tests and for trying the program without the
// real service. It answers the four ZATCA calls and the sale screen's calls (posApi.mjs: remote
// sales, receipts, service images and video chunks) with the service's envelope, answers CORS
// preflights (the web view sends them), records every request, and can be scripted per path.
//
//   import { startZatcaFake } from '../../tests/fakes/zatcaApi.mjs'
//   const fake = await startZatcaFake()          // { port } to choose one; 0 picks a free port
//   fake.url                                     "http://127.0.0.1:PORT" (give it to the program as
//                                                ZELVORA_SERVER_API_BASE)
//   fake.requests                                every request: { method, path, query, headers, body,
//                                                fields (multipart, in order), reply: { status, body } }
//   fake.script(path, reply)                     answers `path` with `reply` until cleared:
//       { status?: number, body?: object | string | ((request) => object | string), hang?: true }
//       a string body is sent as it is (empty or not JSON); `hang` never answers
//   fake.clearScripts(); fake.reset()            drop the scripts / also the device, sales and records
//   fake.addRemoteSale(sale, receipt)            a sale the server holds, with its receipt
//   fake.failVideoChunk(index, attempts, reply?) the chunk of that index fails that many times
//   fake.media(saleId)                           the service media the fake holds for a sale
//   await fake.close()                           stops it, ending hung requests too
//
// By hand: node tests/fakes/zatcaApi.mjs --port 8787
// Its rules: any non-empty OTP registers the device; every invoice of a registered device is
// REPORTED with the next counter value; nothing is kept across restarts.
import { createHash, randomUUID } from 'node:crypto'
import { createServer } from 'node:http'
import { pathToFileURL } from 'node:url'
import { addRemoteSale, multipartFields, newPosStore, posAnswer } from './posApi.mjs'

export const ZATCA_FAKE_PATHS = {
  environment: '/api/offline/zatca/environment',
  register: '/api/zatca/offline/register-device',
  reset: '/api/zatca/offline/reset-registration',
  invoice: '/api/zatca/offline/invoice/process',
}

const IDENTITY_FIELDS = [
  'business_name',
  'tax_number',
  'commercial_registration',
  'business_address',
  'building_number',
  'plot_identification',
  'district',
  'city',
  'postal_code',
  'country',
]

function newDevice() {
  return { environment: 'sandbox', registered: false, uuid: null, counter: 0, previousHash: '', identity: {} }
}

function registrationData(device) {
  const identity = {}
  for (const field of IDENTITY_FIELDS) identity[field] = device.identity[field] ?? ''
  if (!identity.country) identity.country = 'SA'
  return {
    ...identity,
    zatca_registered: device.registered,
    zatca_device_uuid: device.uuid ?? '',
    zatca_environment: device.environment,
  }
}

// The simplified-invoice QR: TLV fields (seller, VAT number, time, total, VAT) in base64.
function qrText(device, invoice) {
  const fields = [
    device.identity.business_name ?? '',
    device.identity.tax_number ?? '',
    String(invoice.timestamp ?? ''),
    String(invoice.total_amount ?? 0),
    String(invoice.vat_amount ?? 0),
  ]
  const parts = fields.map((value, index) => {
    const bytes = Buffer.from(value, 'utf8')
    return Buffer.concat([Buffer.from([index + 1, bytes.length]), bytes])
  })
  return Buffer.concat(parts).toString('base64')
}

const ok = (data, message) => ({ status: 200, body: { success: true, message, data } })
const refused = (status, message) => ({ status, body: { success: false, message } })

function answer(device, path, body) {
  const input = body && typeof body === 'object' ? body : {}
  switch (path) {
    case ZATCA_FAKE_PATHS.environment: {
      const environment = String(input.environment ?? '')
      if (!['sandbox', 'simulation', 'production'].includes(environment)) return refused(422, 'Invalid environment')
      if (device.registered) return refused(409, 'Device already registered')
      device.environment = environment
      return ok(registrationData(device), 'Environment updated')
    }
    case ZATCA_FAKE_PATHS.register: {
      if (String(input.otp ?? '').trim() === '') return refused(422, 'OTP is required')
      for (const field of IDENTITY_FIELDS) device.identity[field] = input[field] ?? ''
      device.registered = true
      device.uuid = randomUUID()
      device.counter = 0
      device.previousHash = ''
      return ok(registrationData(device), 'Device registered')
    }
    case ZATCA_FAKE_PATHS.reset: {
      if (input.confirm !== true) return refused(422, 'Confirmation is required')
      Object.assign(device, newDevice(), { identity: device.identity })
      return ok(registrationData(device), 'Registration reset')
    }
    case ZATCA_FAKE_PATHS.invoice: {
      if (!device.registered || input.device_uuid !== device.uuid) return refused(403, 'Device is not registered')
      const invoice = input.invoice && typeof input.invoice === 'object' ? input.invoice : {}
      device.counter += 1
      const hash = createHash('sha256')
        .update(device.previousHash + JSON.stringify(invoice))
        .digest('base64')
      device.previousHash = hash
      const full = { status: 'REPORTED', reportingStatus: 'REPORTED', icv: device.counter, pih: hash }
      return ok({
        reference_no: invoice.reference_no,
        device_uuid: device.uuid,
        zatca_response: 'REPORTED',
        qr_code: qrText(device, invoice),
        invoice_hash: hash,
        invoice_counter_number: device.counter,
        full_response: full,
      })
    }
    default:
      return refused(404, 'Not found')
  }
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = []
    request.on('data', (chunk) => chunks.push(chunk))
    request.on('end', () => resolve(Buffer.concat(chunks)))
    request.on('error', reject)
  })
}

function parsed(text) {
  if (text === '') return null
  try {
    return JSON.parse(text)
  } catch {
    return text
  }
}

function corsHeaders(request) {
  return {
    'Access-Control-Allow-Origin': request.headers.origin ?? '*',
    'Access-Control-Allow-Methods': 'GET, POST, DELETE, OPTIONS',
    'Access-Control-Allow-Headers':
      request.headers['access-control-request-headers'] ?? 'Content-Type, Accept, Authorization, X-Tenant-Domain',
    'Access-Control-Allow-Private-Network': 'true',
    'Access-Control-Max-Age': '600',
    Vary: 'Origin',
  }
}

export async function startZatcaFake(options = {}) {
  let device = newDevice()
  let pos = newPosStore()
  const scripts = new Map()
  const requests = []
  const sockets = new Set()
  const log = options.log ?? (() => {})

  const server = createServer(async (request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1')
    const path = url.pathname
    const bytes = await readBody(request)
    const fields = multipartFields(request.headers['content-type'], bytes)
    const body = fields ? null : parsed(bytes.toString('utf8'))
    const method = request.method ?? ''
    const record = { method, path, query: url.search, headers: { ...request.headers }, body, fields, reply: null }
    requests.push(record)
    log(`${request.method} ${path}`)
    if (request.method === 'OPTIONS') {
      response.writeHead(204, corsHeaders(request))
      response.end()
      return
    }
    const scripted = scripts.get(path)
    if (scripted?.hang) return
    let reply
    if (scripted) {
      const content = typeof scripted.body === 'function' ? scripted.body({ path, headers: request.headers, body }) : scripted.body
      reply = { status: scripted.status ?? 200, body: content ?? '' }
    } else {
      reply = posAnswer(pos, { method, path, query: url.searchParams, fields })
      if (!reply) reply = method === 'POST' ? answer(device, path, body) : refused(405, 'Method not allowed')
    }
    record.reply = reply
    const payload = typeof reply.body === 'string' ? reply.body : JSON.stringify(reply.body)
    response.writeHead(reply.status, { ...corsHeaders(request), 'Content-Type': 'application/json; charset=utf-8' })
    response.end(payload)
  })
  server.on('connection', (socket) => {
    sockets.add(socket)
    socket.on('close', () => sockets.delete(socket))
  })
  await new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(options.port ?? 0, '127.0.0.1', resolve)
  })
  const port = server.address().port

  return {
    port,
    url: `http://127.0.0.1:${port}`,
    requests,
    /** The recorded requests to `path`, preflights left out. */
    posts: (path) => requests.filter((r) => r.method === 'POST' && r.path === path),
    script: (path, reply) => void scripts.set(path, reply),
    clearScripts: () => scripts.clear(),
    reset() {
      scripts.clear()
      requests.length = 0
      device = newDevice()
      pos = newPosStore()
    },
    addRemoteSale: (sale, receipt) => addRemoteSale(pos, sale, receipt),
    failVideoChunk: (index, attempts, reply) => void pos.chunkFailures.set(index, { left: attempts, reply }),
    media: (saleId) => [...(pos.media.get(String(saleId)) ?? [])],
    device: () => ({ ...device }),
    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy()
        server.close(() => resolve())
      }),
  }
}

function portArgument(argv) {
  const at = argv.indexOf('--port')
  const value = at >= 0 ? Number(argv[at + 1]) : 8787
  if (!Number.isInteger(value) || value < 0 || value > 65535) throw new Error('--port needs a number from 0 to 65535')
  return value
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const fake = await startZatcaFake({ port: portArgument(process.argv), log: (line) => console.log(line) })
  console.log(`ZATCA fake listening on ${fake.url}`)
  console.log(`Start the program with ZELVORA_SERVER_API_BASE=${fake.url}/api`)
  const stop = () => void fake.close().then(() => process.exit(0))
  process.on('SIGINT', stop)
  process.on('SIGTERM', stop)
}
