// Both catalogues are assembled from one file per namespace (ar/<namespace>.ts and
// en/<namespace>.ts, each a default-exported object), so every subsystem adds its own namespace
// without touching a shared file. Keys read "namespace.key". Each language is its own module
// (arMessages.ts, enMessages.ts): the page loads only the one it starts in before its first paint.

type Messages = { [key: string]: string | Messages }

export function assemble(modules: Record<string, { default: Messages }>): Messages {
  const out: Messages = {}
  for (const [path, mod] of Object.entries(modules)) {
    const namespace = path.replace(/^.*\/([^/]+)\.ts$/, '$1')
    out[namespace] = mod.default
  }
  return out
}

export type { Messages }
