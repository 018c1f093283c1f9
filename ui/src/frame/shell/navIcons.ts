// The sidebar's icons, by the name a registry entry gives (pageRegistry.ts). Only the page shell
// loads this module: the router and the sign-in page carry no icon of the sidebar.
import {
  Boxes,
  Building2,
  ChefHat,
  Clock,
  DatabaseBackup,
  FilePlus,
  HandCoins,
  Package,
  PhoneCall,
  Receipt,
  RotateCcw,
  Settings,
  ShoppingBag,
  ShoppingCart,
  SlidersHorizontal,
  TrendingUp,
  Truck,
  UserCog,
  Users,
  WalletCards,
} from 'lucide-vue-next'

export const NAV_ICONS = {
  Boxes,
  Building2,
  ChefHat,
  Clock,
  DatabaseBackup,
  FilePlus,
  HandCoins,
  Package,
  PhoneCall,
  Receipt,
  RotateCcw,
  Settings,
  ShoppingBag,
  ShoppingCart,
  SlidersHorizontal,
  TrendingUp,
  Truck,
  UserCog,
  Users,
  WalletCards,
} as const

export type NavIconName = keyof typeof NAV_ICONS
