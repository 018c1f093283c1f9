// Indexes of the offline database: name → [table, columns or expressions]. Two are made right
// after the debt tables; the rest after the seeds, once both migration passes have added the link
// columns.

type IndexDefinition = readonly [table: string, columns: string]

export const DEBT_INDEXES: Record<string, IndexDefinition> = {
  idx_debts_direction_status: ['debts', 'direction, status'],
  idx_debt_payments_debt_id: ['debt_payments', 'debt_id'],
}

export const LATE_INDEXES: Record<string, IndexDefinition> = {
  idx_sales_zatca_status: ['sales', 'zatca_status'],
  idx_product_warehouses_product: ['product_warehouses', 'product_id'],
  idx_product_warehouses_warehouse: ['product_warehouses', 'warehouse_id'],
  idx_products_name: ['products', 'name'],
  idx_products_code: ['products', 'code'],
  idx_products_barcode: ['products', 'barcode'],
  idx_products_category_id: ['products', 'category_id'],
  idx_customers_name: ['customers', 'name'],
  idx_customers_phone: ['customers', 'phone'],
  idx_sales_sync_status: ['sales', 'sync_status'],
  idx_sales_order_number: ['sales', 'order_number'],
  idx_sales_created_order_number: ['sales', 'created_at, order_number'],
  idx_sale_items_sale_id: ['sale_items', 'sale_id'],
  idx_held_orders_created: ['held_orders', 'created_at'],
  idx_held_orders_hold_number: ['held_orders', 'hold_number'],
  idx_held_orders_table_name: ['held_orders', 'table_name'],
  idx_kitchen_stations_active: ['kitchen_stations', 'is_active'],
  idx_kitchen_category_stations_category: ['kitchen_category_stations', 'category_id'],
  idx_kitchen_category_stations_station: ['kitchen_category_stations', 'kitchen_station_id'],
  idx_kitchen_orders_sale: ['kitchen_orders', 'sale_id'],
  idx_kitchen_orders_status: ['kitchen_orders', 'status'],
  idx_kitchen_orders_created: ['kitchen_orders', 'created_at'],
  idx_kitchen_order_items_order: ['kitchen_order_items', 'kitchen_order_id'],
  idx_kitchen_order_items_station: ['kitchen_order_items', 'kitchen_station_id'],
  idx_kitchen_order_items_status: ['kitchen_order_items', 'status'],
  idx_suppliers_name: ['suppliers', 'name'],
  idx_suppliers_phone: ['suppliers', 'phone'],
  idx_purchases_supplier_id: ['purchases', 'supplier_id'],
  idx_purchases_warehouse_id: ['purchases', 'warehouse_id'],
  idx_purchase_items_purchase_id: ['purchase_items', 'purchase_id'],
  idx_purchase_items_product_id: ['purchase_items', 'product_id'],
  idx_expenses_date: ['expenses', 'expense_date'],
  idx_sale_returns_sale_id: ['sale_returns', 'sale_id'],
  idx_sale_return_items_return_id: ['sale_return_items', 'return_id'],
  idx_credit_notes_sale_id: ['credit_notes', 'sale_id'],
  idx_credit_notes_sale_return_id: ['credit_notes', 'sale_return_id'],
  idx_debit_notes_sale_id: ['debit_notes', 'sale_id'],
  idx_debit_note_items_debit_note_id: ['debit_note_items', 'debit_note_id'],
  idx_debit_note_items_sale_item_id: ['debit_note_items', 'sale_item_id'],
  idx_shifts_status: ['shifts', 'status'],
  idx_shifts_user_id: ['shifts', 'user_id'],
  idx_cash_movements_shift_id: ['cash_movements', 'shift_id'],
  idx_sale_payments_sale_id: ['sale_payments', 'sale_id'],
  idx_audit_logs_entity: ['audit_logs', 'entity_type, entity_id'],
  idx_audit_logs_created_at: ['audit_logs', 'created_at'],
  idx_project_certificates_project_id: ['project_certificates', 'project_id'],
  idx_project_certificates_status: ['project_certificates', 'project_id, status'],
  idx_project_certificate_items_certificate: ['project_certificate_items', 'certificate_id'],
  idx_project_payments_project_date: ['project_payments', 'project_id, payment_date'],
  idx_project_subcontracts_project_id: ['project_subcontracts', 'project_id'],
  idx_project_subcontracts_supplier_id: ['project_subcontracts', 'supplier_id'],
  idx_project_documents_project_id: ['project_documents', 'project_id'],
  idx_projects_customer_id: ['projects', 'customer_id'],
  idx_projects_status: ['projects', 'status'],
  idx_projects_created_at: ['projects', 'created_at'],
  idx_project_items_project_id: ['project_items', 'project_id'],
  idx_project_items_project_sort: ['project_items', 'project_id, sort_order'],
  idx_sales_project_id: ['sales', 'project_id'],
  idx_sale_items_project_item_id: ['sale_items', 'project_item_id'],
  idx_purchases_project_id: ['purchases', 'project_id'],
  idx_purchase_items_project_item_id: ['purchase_items', 'project_item_id'],
  idx_expenses_project_id: ['expenses', 'project_id'],
  idx_expenses_project_item_id: ['expenses', 'project_item_id'],
  idx_local_users_username: ['local_users', 'username'],
  // The reports page picks each period's rows by these columns (sales by its created_at index).
  idx_sale_returns_created_at: ['sale_returns', 'created_at'],
  idx_debit_notes_created_at: ['debit_notes', 'created_at'],
  idx_purchases_invoice_or_created: ['purchases', "COALESCE(NULLIF(invoice_date, ''), created_at)"],
}

/** The CREATE INDEX statements of a group, in their order. */
export function createIndexStatements(group: Record<string, IndexDefinition>): string[] {
  return Object.entries(group).map(
    ([name, [table, columns]]) => `CREATE INDEX IF NOT EXISTS ${name} ON ${table} (${columns})`,
  )
}
