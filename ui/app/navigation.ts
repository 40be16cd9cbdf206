import {
  BadgeDollarSign,
  BarChart3,
  CalendarDays,
  CreditCard,
  FileText,
  HelpCircle,
  LayoutDashboard,
  Settings,
  ShoppingBag,
  Tags,
  TrendingDown,
  Truck,
  Users,
  Wallet,
  Zap,
  type LucideIcon,
} from 'lucide-react';

export interface NavItem {
  screen: string;
  labelKey: string;
  icon: LucideIcon;
}

export interface NavGroup {
  id: string;
  titleKey: string;
  items: NavItem[];
}

export const SIDEBAR_GROUPS: NavGroup[] = [
  {
    id: 'workspace',
    titleKey: 'nav.workspace',
    items: [
      { screen: 'dashboard', labelKey: 'nav.dashboard', icon: LayoutDashboard },
      { screen: 'pos', labelKey: 'nav.pos', icon: Zap },
      { screen: 'orders', labelKey: 'nav.orders', icon: ShoppingBag },
      { screen: 'payments', labelKey: 'nav.payments', icon: CreditCard },
      { screen: 'outstanding', labelKey: 'nav.outstanding', icon: Wallet },
    ],
  },
  {
    id: 'logistics',
    titleKey: 'nav.logistics',
    items: [
      { screen: 'today_schedule', labelKey: 'nav.today_schedule', icon: CalendarDays },
      { screen: 'all_schedules', labelKey: 'nav.all_schedules', icon: Truck },
    ],
  },
  {
    id: 'registers',
    titleKey: 'nav.registers',
    items: [
      { screen: 'customers', labelKey: 'nav.customers', icon: Users },
      { screen: 'pricing', labelKey: 'nav.items', icon: Tags },
    ],
  },
  {
    id: 'finance',
    titleKey: 'nav.finance',
    items: [
      { screen: 'expenses', labelKey: 'nav.expenses', icon: TrendingDown },
      { screen: 'reports', labelKey: 'nav.reports', icon: BarChart3 },
    ],
  },
  {
    id: 'system',
    titleKey: 'nav.system',
    items: [
      { screen: 'settings', labelKey: 'nav.settings', icon: Settings },
      { screen: 'about', labelKey: 'nav.about', icon: HelpCircle },
    ],
  },
];

export const BOTTOM_BAR_ITEMS: NavItem[] = [
  { screen: 'pos', labelKey: 'nav.pos', icon: ShoppingBag },
  { screen: 'orders', labelKey: 'nav.orders', icon: FileText },
  { screen: 'logistics', labelKey: 'nav.logistics', icon: Truck },
  { screen: 'customers', labelKey: 'nav.customers', icon: Users },
];

export const MORE_MENU_ITEMS: NavItem[] = [
  { screen: 'dashboard', labelKey: 'nav.dashboard', icon: LayoutDashboard },
  { screen: 'payments', labelKey: 'nav.payments', icon: BadgeDollarSign },
  { screen: 'outstanding', labelKey: 'nav.outstanding', icon: Wallet },
  { screen: 'pricing', labelKey: 'nav.items', icon: Tags },
  { screen: 'expenses', labelKey: 'nav.expenses', icon: TrendingDown },
  { screen: 'reports', labelKey: 'nav.reports', icon: BarChart3 },
  { screen: 'all_schedules', labelKey: 'nav.all_schedules', icon: Truck },
  { screen: 'settings', labelKey: 'nav.settings', icon: Settings },
  { screen: 'about', labelKey: 'nav.about', icon: HelpCircle },
];

/** F1–F4 open the four busiest screens from anywhere. */
export const FUNCTION_KEYS: Record<string, string> = {
  F1: 'pos',
  F2: 'orders',
  F3: 'customers',
  F4: 'payments',
};
