// What the page shell shows for a page key, read from the page registry. One component per
// loader for the page's life, so moving between routes never loads a page twice.
import { defineAsyncComponent, type Component } from 'vue'
import ComingSoonPage from '../pages/ComingSoonPage.vue'
import { pageEntry, pageLoaderFor, type PageLoader, type ShellContext } from './pageRegistry'

const loaded = new Map<PageLoader, Component>()

function componentOf(loader: PageLoader | undefined): Component {
  if (!loader) return ComingSoonPage
  let component = loaded.get(loader)
  if (!component) {
    component = defineAsyncComponent(loader)
    loaded.set(loader, component)
  }
  return component
}

/** What the shell's main area holds for a loaded user, after the loading and error states. */
export type ShellView =
  | { kind: 'page'; component: Component; props: Record<string, unknown> }
  | { kind: 'waiting' }
  | { kind: 'unauthorized' }
  | { kind: 'unavailable' }

export function shellViewFor(pageKey: string, role: string | null, ctx: ShellContext): ShellView {
  const entry = pageEntry(pageKey)
  if (!entry) return { kind: 'unavailable' }
  if (entry.adminOnly && role !== 'admin') return { kind: 'unauthorized' }
  if (entry.needsUserId && !ctx.userId) return { kind: 'waiting' }
  const component = componentOf(pageLoaderFor(entry, ctx.routeName))
  return { kind: 'page', component, props: entry.props?.(ctx) ?? {} }
}
