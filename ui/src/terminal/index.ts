export * from './terminalTypes'
export * from './terminalSettings'
export * from './terminalCommands'
