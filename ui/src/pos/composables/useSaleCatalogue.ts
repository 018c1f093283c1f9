// The product grid's data: the catalogue with its indexes (kept out of Vue's deep reactivity: a
// shop may have tens of thousands of products), the categories, the search text and the category
// filter, and what the selected warehouse may show.
import { computed, markRaw, ref, shallowRef, type Ref } from 'vue'
import { isMissing, type JsonRecord } from '../../data/values'
import { listCachedCategories } from '../cachedLists'
import {
  findByCode,
  indexCatalogue,
  isVisibleIn,
  loadCatalogue,
  productCategory,
  type CatalogueIndex,
  type CatalogueProduct,
} from '../catalogue'

function isShownCategory(category: JsonRecord): boolean {
  const active = isMissing(category.is_active) || Number(category.is_active) === 1
  const label = String(category.name ?? category.title ?? '').trim()
  return active && label !== ''
}

export function useSaleCatalogue(warehouseId: Ref<number | null>) {
  const products = shallowRef<CatalogueProduct[]>([])
  const index = shallowRef<CatalogueIndex>(indexCatalogue([]))
  const categories = ref<JsonRecord[]>([])
  const loading = ref(false)
  const search = ref('')
  /** The chosen category's id as text; null for all. */
  const category = ref<string | null>(null)

  // Positions in the catalogue of what the selected warehouse shows, in catalogue order.
  const visiblePositions = computed(() => {
    const out: number[] = []
    products.value.forEach((p, i) => {
      if (isVisibleIn(p, warehouseId.value)) out.push(i)
    })
    return out
  })
  const visible = computed(() => visiblePositions.value.map((i) => products.value[i]))

  const shownCategories = computed(() => {
    const used = new Set(visible.value.map(productCategory))
    return categories.value.filter((c) => isShownCategory(c) && used.has(String(c.id)))
  })

  const filtered = computed(() => {
    const text = search.value.trim().toLowerCase()
    const chosen = category.value
    if (text === '' && chosen === null) return visible.value
    const all = products.value
    const searchText = index.value.searchText
    const out: CatalogueProduct[] = []
    for (const i of visiblePositions.value) {
      if (chosen !== null && productCategory(all[i]) !== chosen) continue
      if (text !== '' && !searchText[i].includes(text)) continue
      out.push(all[i])
    }
    return out
  })

  /** Reloads the products with their stock. */
  async function reload(): Promise<void> {
    loading.value = true
    try {
      const list = await loadCatalogue()
      products.value = markRaw(list)
      index.value = markRaw(indexCatalogue(list))
    } finally {
      loading.value = false
    }
  }

  async function loadCategories(): Promise<void> {
    categories.value = await listCachedCategories()
  }

  /** The visible product of that barcode or code, or null. */
  function byCode(text: string): CatalogueProduct | null {
    return findByCode(products.value, index.value, text, warehouseId.value)
  }

  /** The product of a cart line as the catalogue has it now, or null. */
  function productOf(id: unknown): CatalogueProduct | null {
    return productById.value.get(String(id)) ?? null
  }
  const productById = computed(() => new Map(products.value.map((p) => [String(p.id), p])))

  /** A product stored from the screen joins the grid at once, its category chosen. */
  function addProduct(product: CatalogueProduct): void {
    const list = [...products.value, product]
    products.value = markRaw(list)
    index.value = markRaw(indexCatalogue(list))
    category.value = productCategory(product)
  }

  /** A new warehouse starts with all categories and no search. */
  function resetFilters(): void {
    category.value = null
    search.value = ''
  }

  return {
    products, categories, loading, search, category, visible, shownCategories, filtered,
    reload, loadCategories, byCode, productOf, resetFilters, addProduct,
  }
}

export type SaleCatalogue = ReturnType<typeof useSaleCatalogue>
