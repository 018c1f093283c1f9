export { shellFetch, type ShellFetchInit } from './shellFetch'
export { bytesToBase64, base64ToBytes } from './base64'
