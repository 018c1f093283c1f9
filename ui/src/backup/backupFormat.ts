// Names and sizes as the backup page and service write them.

function pad2(value: number): string {
  return String(value).padStart(2, '0')
}

/** The local date and time as YYYY-MM-DD_HH-MM-SS (the year as it is). */
export function formatBackupTimestamp(date: Date = new Date()): string {
  const day = `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`
  const time = `${pad2(date.getHours())}-${pad2(date.getMinutes())}-${pad2(date.getSeconds())}`
  return `${day}_${time}`
}

/** The archive name the page asks for: "zelvora-pos-offline_" + timestamp + ".zip". */
export function backupFileName(date: Date = new Date()): string {
  return `zelvora-pos-offline_${formatBackupTimestamp(date)}.zip`
}

/** Bytes below 1 KiB as "N B", below 1 MiB as KiB with one decimal, else MiB with one decimal. */
export function formatBackupSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`
}
