// The back-office services other subsystems use (projects create purchases and expenses, and find
// the shift that pays a cash expense).
export * from './shifts/shifts'
export * from './expenses/expenses'
export * from './purchases/purchases'
export * from './purchases/purchaseTotals'
export * from './debts/debts'
