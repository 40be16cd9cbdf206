import {
  BadgeDollarSign,
  BarChart3,
  ClipboardList,
  FileSpreadsheet,
  Receipt,
  Scale,
  Shirt,
  Truck,
  UserCheck,
  Wallet,
  type LucideIcon,
} from 'lucide-react';
import { isAdminRole } from '../shared/helpers/roles';

export type ReportId =
  | 'sales'
  | 'collections'
  | 'orders'
  | 'outstanding'
  | 'customer_activity'
  | 'customer_statement'
  | 'item_popularity'
  | 'logistics'
  | 'expense'
  | 'profit_loss';

export interface ReportCard {
  id: ReportId;
  /** The English title and description the report view's heading shows. */
  title: string;
  description: string;
  icon: LucideIcon;
  adminOnly: boolean;
  /** Whether the report takes the date range. */
  ranged: boolean;
}

export const REPORT_CARDS: readonly ReportCard[] = [
  { id: 'sales', title: '1. Sales Report', description: 'Detailed order totals, VAT tax, surcharges and order statuses', icon: BarChart3, adminOnly: false, ranged: true },
  { id: 'collections', title: '2. Collections Report', description: 'Payment ledger breakdown by CASH, CARD, and transfers', icon: Wallet, adminOnly: false, ranged: true },
  { id: 'orders', title: '3. Orders Report', description: 'Quantities of garments, expected dates and workflow statuses', icon: ClipboardList, adminOnly: false, ranged: true },
  { id: 'outstanding', title: '4. Outstanding Balances', description: 'Customers with unpaid credit and pending order values', icon: BadgeDollarSign, adminOnly: false, ranged: false },
  { id: 'customer_activity', title: '5. Customer Activity', description: 'Order counts, total customer spend, and last active dates', icon: UserCheck, adminOnly: false, ranged: false },
  { id: 'customer_statement', title: '6. Customer Statement', description: 'Chronological debit/credit transaction ledger for a customer', icon: FileSpreadsheet, adminOnly: false, ranged: false },
  { id: 'item_popularity', title: '7. Item Popularity', description: 'Garment count demand and line-revenue generation', icon: Shirt, adminOnly: false, ranged: true },
  { id: 'logistics', title: '8. Logistics Tasks', description: 'Pickup and delivery task completions and driver schedules', icon: Truck, adminOnly: false, ranged: true },
  { id: 'expense', title: '9. Expense Report', description: 'Operational costs breakdown, petty cash and utilities', icon: Receipt, adminOnly: true, ranged: true },
  { id: 'profit_loss', title: '10. Profit & Loss', description: 'Net income summary (total sales minus operational costs)', icon: Scale, adminOnly: true, ranged: true },
];

/** The cards a user of `role` sees: the expense and profit-and-loss cards are the administrator's. */
export function visibleCards(role: string | undefined): ReportCard[] {
  return REPORT_CARDS.filter((card) => !card.adminOnly || isAdminRole(role));
}

/** The first and last day of the month of `today` (local), as date texts. */
export function monthRange(today: Date): { start: string; end: string } {
  const pad = (n: number) => String(n).padStart(2, '0');
  const y = today.getFullYear();
  const m = today.getMonth() + 1;
  const last = new Date(y, m, 0).getDate();
  return { start: `${y}-${pad(m)}-01`, end: `${y}-${pad(m)}-${pad(last)}` };
}
