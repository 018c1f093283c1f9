// Receipts read back for reprinting.
export default {
  loadFailed: 'Unable to load the receipt',
  reprintFailed: 'Unable to reprint the last receipt',
}
