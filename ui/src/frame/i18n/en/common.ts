// Messages the sale screen shares with its dialogs.
export default {
  loginSessionMissing: 'Login session not found',
}
