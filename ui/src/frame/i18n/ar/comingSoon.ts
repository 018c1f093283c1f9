export default {
  title: 'قيد الإعداد',
  description: 'هذه الصفحة قيد الإعداد وستتوفر قريبًا.',
}
