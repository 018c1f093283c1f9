export default {
  title: 'In Preparation',
  description: 'This page is being prepared and will be available soon.',
}
