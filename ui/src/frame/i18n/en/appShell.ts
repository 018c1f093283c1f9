export default {
  sessionMissing: 'User session not found',
  userDataMissing: 'User data not found',
  userDisabled: 'This user is disabled',
  userLoadFailed: 'Unable to load user data',
  internetRequired: 'Internet Connection Required',
  loadingUser: 'Loading user data...',
  unauthorized: 'Unauthorized',
  unauthorizedDescription: 'You do not have permission to access this page.',
  pageUnavailable: 'This page is not available in the current edition.',
}
