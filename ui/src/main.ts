import { createApp, h } from 'vue'

// Minimal page until the application frame lands.
createApp({ render: () => h('h1', 'ZELVORA POS') }).mount('#app')
console.log('ZELVORA POS mounted')
