// The one decision taken before every navigation: set-up while no active administrator exists,
// sign-in while nobody is signed in, the sale screen for what a signed-in user may not open.
// It keeps no state; every navigation reads the session and the users afresh.
import type { RouteLocationNormalized, RouteLocationRaw } from 'vue-router'
import { clearAuthSession, getAuthSession, isDamagedSession, sessionUserId } from '../auth/authSession'
import { getUserRole, hasActiveAdmin } from '../auth/userRole'

export type GuardTarget = Pick<RouteLocationNormalized, 'name' | 'meta'>

/** `true` lets the navigation go ahead; a location redirects it. */
export type GuardDecision = true | RouteLocationRaw

async function signedInUserId(): Promise<number> {
  const session = await getAuthSession()
  // A session without its token or domain would bounce between the sale screen and sign-in.
  if (isDamagedSession(session)) {
    await clearAuthSession()
    return 0
  }
  return sessionUserId(session)
}

async function decide(to: GuardTarget): Promise<GuardDecision> {
  // Both reads go out together: neither depends on the other's answer.
  const [userId, adminExists] = await Promise.all([signedInUserId(), hasActiveAdmin()])
  const signedIn = userId !== 0
  if (!adminExists) return to.name === 'setup' ? true : { name: 'setup' }
  if (to.name === 'setup' || to.name === 'home') return { name: signedIn ? 'pos' : 'login' }
  if (to.meta.requiresAuth && !signedIn) return { name: 'login' }
  if (signedIn && to.meta.adminOnly && (await getUserRole(userId)) !== 'admin') return { name: 'pos' }
  if (signedIn && to.meta.guest) return { name: 'pos' }
  return true
}

/**
 * The guard. A failed query is logged; a page that needs a user then goes to sign-in and
 * anything else (sign-in, set-up, home) goes ahead.
 */
export async function decideNavigation(to: GuardTarget): Promise<GuardDecision> {
  try {
    return await decide(to)
  } catch (error) {
    console.error('Router SQLite guard error:', error)
    return to.meta.requiresAuth ? { name: 'login' } : true
  }
}
