// Both catalogues are assembled from one file per namespace (ar/<namespace>.ts and
// en/<namespace>.ts, each a default-exported object), so every subsystem adds its own namespace
// without touching a shared file. Keys read "namespace.key".

type Messages = { [key: string]: string | Messages }

function assemble(modules: Record<string, { default: Messages }>): Messages {
  const out: Messages = {}
  for (const [path, mod] of Object.entries(modules)) {
    const namespace = path.replace(/^.*\/([^/]+)\.ts$/, '$1')
    out[namespace] = mod.default
  }
  return out
}

export const arMessages = assemble(import.meta.glob<{ default: Messages }>('./ar/*.ts', { eager: true }))
export const enMessages = assemble(import.meta.glob<{ default: Messages }>('./en/*.ts', { eager: true }))
export type { Messages }
