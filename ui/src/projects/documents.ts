// The document register of a project. A document's file path is kept as the text the user typed:
// nothing copies, opens or checks the file. The only writer of project_documents; no audit rows.
import { getDatabase } from '../data/database'
import { idOrNull, newLocalId, nowIso, trimOrNull } from '../data/values'
import { numberOrNull, textOf, todayUtc, trimmedOr } from './readers'
import type { NewProjectDocument, ProjectDocumentRecord } from './types'

export const DOCUMENT_TITLE_REQUIRED = 'عنوان المستند مطلوب'
export const DOCUMENT_NOT_CREATED = 'تعذر إضافة المستند'

type DocumentRow = Record<string, unknown>

function documentFromRow(row: DocumentRow): ProjectDocumentRecord {
  return {
    id: textOf(row.id),
    project_id: textOf(row.project_id),
    type: trimmedOr(row.type, 'other'),
    title: textOf(row.title),
    file_path: trimOrNull(row.file_path),
    document_date: trimOrNull(row.document_date),
    notes: trimOrNull(row.notes),
    uploaded_by: numberOrNull(row.uploaded_by),
    created_at: textOf(row.created_at),
    updated_at: textOf(row.updated_at),
  }
}

/** The project's documents, latest document date first, then latest created. */
export async function listProjectDocuments(projectId: string): Promise<ProjectDocumentRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<DocumentRow>(
    `SELECT * FROM project_documents WHERE project_id = ?
     ORDER BY document_date DESC, created_at DESC`,
    [projectId],
  )
  return rows.map(documentFromRow)
}

/**
 * Stores a document dated today unless a date is given. Fails with DOCUMENT_TITLE_REQUIRED before
 * writing; an unknown project fails with the SQL error.
 */
export async function createProjectDocument(input: NewProjectDocument): Promise<ProjectDocumentRecord> {
  const title = trimOrNull(input.title)
  if (title === null) throw new Error(DOCUMENT_TITLE_REQUIRED)
  const id = newLocalId()
  const now = nowIso()
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO project_documents (id, project_id, type, title, file_path, document_date, notes,
       uploaded_by, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [id, input.project_id, trimmedOr(input.type, 'other'), title, trimOrNull(input.file_path),
      trimmedOr(input.document_date, todayUtc()), trimOrNull(input.notes),
      idOrNull(input.uploaded_by), now, now],
  )
  const rows = await db.select<DocumentRow>('SELECT * FROM project_documents WHERE id = ?', [id])
  if (rows.length === 0) throw new Error(DOCUMENT_NOT_CREATED)
  return documentFromRow(rows[0])
}

/** Deletes a document record (never a file). */
export async function deleteProjectDocument(documentId: string): Promise<void> {
  const db = await getDatabase()
  await db.execute('DELETE FROM project_documents WHERE id = ?', [documentId])
}
