// The service-execution media dialog's state: the invoices the web API holds (paged, searched),
// the chosen invoice's services, the chosen service's images and videos, and adding (images in
// one request, then the video in chunks with its progress) and deleting them. One upload at a
// time; the dialog cannot close while it runs.
import { computed, ref } from 'vue'
import { shownMessage, FrameError, type ShownMessage } from '../../frame/messages'
import { asRecord, type JsonRecord } from '../../data/values'
import {
  deleteServiceImage,
  fetchRemoteReceipt,
  fetchRemoteSales,
  fetchServiceImages,
  uploadServiceMedia,
  uploadServiceVideoChunks,
} from '../../data/webApi'
import {
  checkedVideo,
  receiptSaleId,
  replyData,
  serviceLineId,
  serviceLines,
  withImages,
  type RemoteCredentials,
} from '../remoteSales'

export function useServiceMedia(credentials: () => RemoteCredentials | null) {
  const open = ref(false)
  const search = ref('')
  const page = ref(1)
  const lastPage = ref(1)
  const total = ref(0)
  const invoices = ref<JsonRecord[]>([])
  const loadingList = ref(false)
  const invoiceId = ref<unknown>(null)
  const receipt = ref<JsonRecord | null>(null)
  const services = ref<JsonRecord[]>([])
  const service = ref<JsonRecord | null>(null)
  const media = ref<JsonRecord[]>([])
  const loadingMedia = ref(false)
  const stage = ref<'before' | 'execution' | 'after'>('execution')
  const images = ref<File[]>([])
  const video = ref<File | null>(null)
  const note = ref('')
  const uploading = ref(false)
  const progress = ref<{ percent: number; sent: number; total: number } | null>(null)
  const message = ref<ShownMessage | null>(null)
  const success = ref<ShownMessage | null>(null)
  const pendingDelete = ref<JsonRecord | null>(null)
  const deleting = ref(false)

  const saleId = computed(() => receiptSaleId(receipt.value))

  function signedIn(): RemoteCredentials {
    const c = credentials()
    if (!c?.token || !c.domain) throw new FrameError('common.loginSessionMissing')
    return c
  }

  function clearSelection(): void {
    invoiceId.value = null
    receipt.value = null
    services.value = []
    service.value = null
    media.value = []
  }

  function clearChoices(): void {
    images.value = []
    video.value = null
    note.value = ''
    progress.value = null
  }

  async function loadPage(target: number, failKey: string): Promise<void> {
    loadingList.value = true
    message.value = null
    try {
      const c = signedIn()
      const reply = await fetchRemoteSales(c.token, c.domain, { page: target, search: search.value })
      invoices.value = Array.isArray(reply.data) ? (reply.data.map(asRecord).filter(Boolean) as JsonRecord[]) : []
      const paging = reply.pagination ?? {}
      page.value = Number(paging.current_page) || 1
      lastPage.value = Number(paging.last_page) || 1
      total.value = Number(paging.total ?? invoices.value.length) || 0
    } catch (error) {
      message.value = error instanceof FrameError ? shownMessage(error, failKey) : { key: failKey }
    } finally {
      loadingList.value = false
    }
  }

  async function show(): Promise<void> {
    open.value = true
    search.value = ''
    stage.value = 'execution'
    success.value = null
    clearSelection()
    clearChoices()
    await loadPage(1, 'posUi.invoicesLoadFailed')
  }

  async function runSearch(): Promise<void> {
    clearSelection()
    await loadPage(1, 'posUi.invoicesSearchFailed')
  }

  async function goTo(target: number): Promise<void> {
    if (target < 1 || target > lastPage.value || target === page.value || loadingList.value) return
    await loadPage(target, 'posUi.invoicesLoadFailed')
  }

  async function loadMedia(): Promise<void> {
    const current = service.value
    if (!current) return
    loadingMedia.value = true
    try {
      const id = saleId.value
      if (id === null) throw new FrameError('pos.msg011')
      const c = signedIn()
      const reply = await fetchServiceImages(c.token, c.domain, id)
      const entries = Array.isArray(reply.data) ? (reply.data.map(asRecord).filter(Boolean) as JsonRecord[]) : []
      media.value = entries.filter((m) => String(m.product_sale_id) === String(serviceLineId(current)))
    } catch (error) {
      media.value = []
      message.value = shownMessage(error, 'pos.msg012')
    } finally {
      loadingMedia.value = false
    }
  }

  async function chooseInvoice(row: JsonRecord): Promise<void> {
    message.value = null
    success.value = null
    clearSelection()
    invoiceId.value = row.id
    try {
      const c = signedIn()
      let data: JsonRecord
      try {
        data = replyData(await fetchRemoteReceipt(c.token, c.domain, row.id as number | string), 'posUi.invoiceLoadFailed')
      } catch (error) {
        message.value = shownMessage(error, 'posUi.invoiceLoadFailed')
        return
      }
      receipt.value = data
      services.value = serviceLines(data)
      if (services.value.length === 0) {
        message.value = { key: 'posUi.noServices' }
        return
      }
      service.value = services.value[0]
      await loadMedia()
    } catch (error) {
      message.value = shownMessage(error, 'posUi.servicesLoadFailed')
    }
  }

  async function chooseService(next: JsonRecord): Promise<void> {
    service.value = next
    message.value = null
    await loadMedia()
  }

  function addImages(files: readonly File[]): void {
    message.value = null
    try {
      images.value = withImages(images.value, files)
    } catch (error) {
      message.value = shownMessage(error, 'pos.msg013')
    }
  }

  function chooseVideo(file: File | null): void {
    message.value = null
    if (!file) {
      video.value = null
      return
    }
    try {
      video.value = checkedVideo(file)
    } catch (error) {
      video.value = null
      message.value = shownMessage(error, 'posUi.videoFormat')
    }
  }

  async function upload(): Promise<void> {
    if (uploading.value) return
    message.value = null
    success.value = null
    const current = service.value
    if (!current) {
      message.value = { key: 'pos.msg014' }
      return
    }
    if (images.value.length === 0 && !video.value) {
      message.value = { key: 'posUi.chooseMedia' }
      return
    }
    const id = saleId.value
    const lineId = Number(serviceLineId(current))
    if (id === null || !Number.isFinite(lineId) || lineId <= 0) {
      message.value = { key: 'pos.msg016' }
      return
    }
    uploading.value = true
    try {
      const c = signedIn()
      const base = { product_sale_id: lineId, type: stage.value, note: note.value || null }
      if (images.value.length > 0) await uploadServiceMedia(c.token, c.domain, id, { ...base, images: images.value, video: null })
      if (video.value) {
        progress.value = { percent: 0, sent: 0, total: 0 }
        await uploadServiceVideoChunks(c.token, c.domain, id, { ...base, images: [], video: video.value }, (percent, sent, count) => {
          progress.value = { percent, sent, total: count }
        })
      }
      clearChoices()
      success.value = { key: 'pos.msg017' }
      await loadMedia()
    } catch (error) {
      message.value = shownMessage(error, 'pos.msg018')
    } finally {
      uploading.value = false
    }
  }

  function askDelete(entry: JsonRecord): void {
    if (!uploading.value) pendingDelete.value = entry
  }

  async function confirmDelete(): Promise<void> {
    const entry = pendingDelete.value
    const id = saleId.value
    if (!entry || id === null || deleting.value) return
    deleting.value = true
    message.value = null
    success.value = null
    try {
      const c = signedIn()
      await deleteServiceImage(c.token, c.domain, id, entry.id as number | string)
      success.value = { key: 'pos.msg020' }
      await loadMedia()
    } catch (error) {
      message.value = shownMessage(error, 'pos.msg021')
    } finally {
      deleting.value = false
      pendingDelete.value = null
    }
  }

  function close(): void {
    if (uploading.value || deleting.value) return
    open.value = false
    clearSelection()
    clearChoices()
    invoices.value = []
    message.value = null
    success.value = null
  }

  return {
    open, search, page, lastPage, total, invoices, loadingList, invoiceId, receipt, services, service, media,
    loadingMedia, stage, images, video, note, uploading, progress, message, success, pendingDelete, deleting,
    show, runSearch, goTo, chooseInvoice, chooseService, addImages, chooseVideo, upload, askDelete, confirmDelete,
    close,
  }
}

export type ServiceMediaState = ReturnType<typeof useServiceMedia>
