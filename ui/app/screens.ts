import { createElement, lazy, type ComponentType } from 'react';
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
import { roleNamed } from '../shared/helpers/roles';

/**
 * The screen registry: every screen of the signed-in layout, one entry each.
 * The sidebar, the narrow bottom bar and its menu, the function keys and the
 * screen switch all read it; adding a screen is adding one entry here.
 */
export interface ScreenEntry {
  /** The id `useNavigationStore.setScreen` takes. */
  id: string;
  labelKey: string;
  icon: LucideIcon;
  /** The sidebar group that lists it (in registry order); absent: not in the sidebar. */
  sidebar?: SidebarGroupId;
  /** Its place in the narrow layout: a bottom-bar column or a menu button, by position. */
  narrow?: { place: 'bar' | 'menu'; position: number; icon?: LucideIcon };
  /** The key that opens it from anywhere (`KeyboardEvent.key`). */
  key?: string;
  /** The roles that may open it; absent: every signed-in user. */
  roles?: readonly string[];
  /** Its component, loaded when first shown. */
  component: ComponentType;
  /**
   * Loads ahead, in idle time after sign-in, what its first opening would
   * otherwise wait for (its code, a long list); only for users who may open it.
   */
  prefetch?: () => void;
}

export const SIDEBAR_GROUPS = [
  { id: 'workspace', titleKey: 'nav.workspace' },
  { id: 'logistics', titleKey: 'nav.logistics' },
  { id: 'registers', titleKey: 'nav.registers' },
  { id: 'finance', titleKey: 'nav.finance' },
  { id: 'system', titleKey: 'nav.system' },
] as const;

export type SidebarGroupId = (typeof SIDEBAR_GROUPS)[number]['id'];

/** A named export of a module, loaded when the screen is first shown. */
function lazyScreen<M>(load: () => Promise<M>, pick: (module: M) => ComponentType): ComponentType {
  return lazy(async () => ({ default: pick(await load()) }));
}

// A screen's code, asked once more when it opens: the browser keeps the module, so the second ask costs nothing.
const pricingCode = () => import('../catalogue/PricingScreen');

export const SCREENS: readonly ScreenEntry[] = [
  {
    id: 'dashboard',
    labelKey: 'nav.dashboard',
    icon: LayoutDashboard,
    sidebar: 'workspace',
    narrow: { place: 'menu', position: 1 },
    component: lazyScreen(() => import('../dashboard/DashboardScreen'), (m) => m.DashboardScreen),
  },
  {
    id: 'pos',
    labelKey: 'nav.pos',
    icon: Zap,
    sidebar: 'workspace',
    narrow: { place: 'bar', position: 1, icon: ShoppingBag },
    key: 'F1',
    component: lazyScreen(() => import('../pos/PosScreen'), (m) => m.PosScreen),
  },
  {
    id: 'orders',
    labelKey: 'nav.orders',
    icon: ShoppingBag,
    sidebar: 'workspace',
    narrow: { place: 'bar', position: 2, icon: FileText },
    key: 'F2',
    component: lazyScreen(
      () => Promise.all([import('../orders/OrdersScreen'), import('../pos/PosScreen')]),
      ([orders, pos]) =>
        function OrdersWithTerminal() {
          return createElement(orders.OrdersScreen, { NewOrderView: pos.NewOrderView });
        },
    ),
  },
  {
    id: 'payments',
    labelKey: 'nav.payments',
    icon: CreditCard,
    sidebar: 'workspace',
    narrow: { place: 'menu', position: 2, icon: BadgeDollarSign },
    key: 'F4',
    component: lazyScreen(() => import('../payments/PaymentsScreen'), (m) => m.PaymentsScreen),
  },
  {
    id: 'outstanding',
    labelKey: 'nav.outstanding',
    icon: Wallet,
    sidebar: 'workspace',
    narrow: { place: 'menu', position: 3 },
    component: lazyScreen(() => import('../payments/OutstandingScreen'), (m) => m.OutstandingScreen),
  },
  {
    id: 'today_schedule',
    labelKey: 'nav.today_schedule',
    icon: CalendarDays,
    sidebar: 'logistics',
    component: lazyScreen(() => import('../logistics/TodaySchedule'), (m) => m.TodaySchedule),
  },
  {
    id: 'all_schedules',
    labelKey: 'nav.all_schedules',
    icon: Truck,
    sidebar: 'logistics',
    narrow: { place: 'menu', position: 7 },
    component: lazyScreen(() => import('../logistics/AllSchedules'), (m) => m.AllSchedules),
  },
  // The driver board: reached from the narrow layout's bar only.
  {
    id: 'logistics',
    labelKey: 'nav.logistics',
    icon: Truck,
    narrow: { place: 'bar', position: 3 },
    component: lazyScreen(() => import('../logistics/DriverBoard'), (m) => m.DriverBoard),
  },
  {
    id: 'customers',
    labelKey: 'nav.customers',
    icon: Users,
    sidebar: 'registers',
    narrow: { place: 'bar', position: 4 },
    key: 'F3',
    component: lazyScreen(() => import('../customers/CustomersScreen'), (m) => m.CustomersScreen),
  },
  {
    id: 'pricing',
    labelKey: 'nav.items',
    icon: Tags,
    sidebar: 'registers',
    narrow: { place: 'menu', position: 4 },
    component: lazyScreen(pricingCode, (m) => m.PricingScreen),
    // A failure here is the screen's to show when it opens.
    prefetch: () => {
      pricingCode().catch(() => {});
      import('../catalogue/keptCatalogue').then((m) => m.prefetchCatalogue()).catch(() => {});
    },
  },
  {
    id: 'expenses',
    labelKey: 'nav.expenses',
    icon: TrendingDown,
    sidebar: 'finance',
    narrow: { place: 'menu', position: 5 },
    component: lazyScreen(() => import('../expenses/ExpensesScreen'), (m) => m.ExpensesScreen),
  },
  {
    id: 'reports',
    labelKey: 'nav.reports',
    icon: BarChart3,
    sidebar: 'finance',
    narrow: { place: 'menu', position: 6 },
    component: lazyScreen(() => import('../reports/ReportsScreen'), (m) => m.ReportsScreen),
  },
  {
    id: 'settings',
    labelKey: 'nav.settings',
    icon: Settings,
    sidebar: 'system',
    narrow: { place: 'menu', position: 8 },
    component: lazyScreen(() => import('../settings/SettingsScreen'), (m) => m.SettingsScreen),
  },
  {
    id: 'about',
    labelKey: 'nav.about',
    icon: HelpCircle,
    sidebar: 'system',
    narrow: { place: 'menu', position: 9 },
    component: lazyScreen(() => import('../about/AboutScreen'), (m) => m.AboutScreen),
  },
];

/** Whether a user of `role` (as roleNamed reads it) may open the screen. */
export function screenAllowed(screen: ScreenEntry, role: string | undefined): boolean {
  const named = roleNamed(role);
  return !screen.roles || (named !== null && screen.roles.includes(named));
}

/** The screen of an id, or undefined. */
export function findScreen(id: string): ScreenEntry | undefined {
  return SCREENS.find((s) => s.id === id);
}

/** The sidebar's groups, each with the screens it lists for `role`; groups left empty are dropped. */
export function sidebarGroups(role: string | undefined) {
  return SIDEBAR_GROUPS.map((group) => ({
    ...group,
    items: SCREENS.filter((s) => s.sidebar === group.id && screenAllowed(s, role)),
  })).filter((group) => group.items.length > 0);
}

/** The narrow layout's bar columns or menu buttons for `role`, in position order, with their narrow icon. */
export function narrowItems(place: 'bar' | 'menu', role: string | undefined): ScreenEntry[] {
  return SCREENS.filter((s) => s.narrow?.place === place && screenAllowed(s, role))
    .sort((a, b) => a.narrow!.position - b.narrow!.position)
    .map((s) => ({ ...s, icon: s.narrow!.icon ?? s.icon }));
}

/** The screen a key opens for `role`, or undefined. */
export function screenForKey(key: string, role: string | undefined): ScreenEntry | undefined {
  return SCREENS.find((s) => s.key === key && screenAllowed(s, role));
}
