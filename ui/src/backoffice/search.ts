// The list pages' search: the trimmed, lower-cased text found anywhere in one of a row's fields.
// An empty search keeps every row.

/** The search text as the lists compare it. */
export function searchTerm(text: string | null | undefined): string {
  return String(text ?? '').trim().toLowerCase()
}

/** True when `term` (from searchTerm) is empty or is contained in one of the fields. */
export function matchesTerm(term: string, ...fields: unknown[]): boolean {
  if (term === '') return true
  return fields.some((field) => field !== null && field !== undefined && String(field).toLowerCase().includes(term))
}
