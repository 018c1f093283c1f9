// The signed-in user as the page shell loads it when it is created (and hands the role to the
// sidebar).
import { FrameError } from '../messages'
import { getAuthSession, sessionUserId } from '../auth/authSession'
import { readUserStanding, type UserRole } from '../auth/userRole'

export interface ShellUser {
  id: number
  role: UserRole
}

/**
 * The session's user with their role. Fails with a FrameError of appShell.* for no session, a
 * missing row or a disabled user, or with the SQL error.
 */
export async function loadShellUser(): Promise<ShellUser> {
  const id = sessionUserId(await getAuthSession())
  if (id === 0) throw new FrameError('appShell.sessionMissing')
  const standing = await readUserStanding(id)
  if (standing.kind === 'missing') throw new FrameError('appShell.userDataMissing')
  if (standing.kind === 'disabled') throw new FrameError('appShell.userDisabled')
  return { id, role: standing.role }
}
