import { ClipboardList, CreditCard, Receipt, Truck, UserPlus, type LucideIcon } from 'lucide-react';
import type { RecentOrderExtended } from '../shared/api/records';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { orderStatusBadge, paymentStatusBadge } from './dashboardText';

/** The ten newest orders. */
export function RecentOrders({
  orders,
  money,
  onOpen,
}: {
  orders: RecentOrderExtended[];
  money: (cents: number) => string;
  onOpen: (screen: string) => void;
}) {
  const t = useLanguageStore((s) => s.t);
  return (
    <section className="rounded-xl border border-line bg-white p-4" data-testid="recent-orders">
      <div className="mb-3 flex items-center justify-between">
        <h2 className="text-sm font-bold text-ink">{t('dash.recent_orders')}</h2>
        <button type="button" onClick={() => onOpen('orders')} className="text-xs font-semibold text-brand hover:underline">
          {t('dash.view_register')}
        </button>
      </div>
      {orders.length === 0 ? (
        <p className="py-6 text-center text-sm text-ink-faint">{t('dash.no_orders')}</p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-xs">
            <thead>
              <tr className="border-b border-line text-start text-[11px] text-ink-soft uppercase">
                <th className="px-2 py-1.5">{t('common.date')}</th>
                <th className="px-2 py-1.5">{t('dash.order_number')}</th>
                <th className="px-2 py-1.5">{t('dash.customer')}</th>
                <th className="px-2 py-1.5">{t('common.status')}</th>
                <th className="px-2 py-1.5">{t('dash.payment_status')}</th>
                <th className="px-2 py-1.5">{t('orders.expected_delivery')}</th>
                <th className="px-2 py-1.5 text-end">{t('common.amount')}</th>
              </tr>
            </thead>
            <tbody>
              {orders.map((o) => (
                <tr key={o.order_id} className="border-b border-line/60" data-order={o.order_number}>
                  <td className="px-2 py-1.5 whitespace-nowrap">
                    <bdi>{o.date}</bdi>
                  </td>
                  <td className="px-2 py-1.5 font-bold whitespace-nowrap">
                    <bdi>{o.order_number}</bdi>
                  </td>
                  <td className="max-w-[130px] truncate px-2 py-1.5">{o.customer_name}</td>
                  <td className="px-2 py-1.5">
                    <span className={`rounded px-1.5 py-0.5 text-[10px] font-bold ${orderStatusBadge(o.status)}`}>{o.status}</span>
                  </td>
                  <td className="px-2 py-1.5">
                    <span className={`rounded px-1.5 py-0.5 text-[10px] font-bold ${paymentStatusBadge(o.payment_status)}`}>
                      {o.payment_status}
                    </span>
                  </td>
                  <td className="px-2 py-1.5 whitespace-nowrap">
                    <bdi>{o.expected_delivery_date || 'N/A'}</bdi>
                  </td>
                  <td className="px-2 py-1.5 text-end font-semibold whitespace-nowrap">
                    <bdi>{money(o.amount)}</bdi>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

const SHORTCUTS: { titleKey: string; subKey: string; icon: LucideIcon; target: string }[] = [
  { titleKey: 'dash.new_order_pos', subKey: 'dash.new_order_pos_sub', icon: Receipt, target: 'pos' },
  { titleKey: 'dash.record_payment', subKey: 'dash.record_payment_sub', icon: CreditCard, target: 'payments' },
  { titleKey: 'dash.add_customer_btn', subKey: 'dash.add_customer_sub', icon: UserPlus, target: 'customers' },
  { titleKey: 'dash.record_expense', subKey: 'dash.record_expense_sub', icon: ClipboardList, target: 'expenses' },
  { titleKey: 'dash.pickup_scheduler', subKey: 'dash.pickup_scheduler_sub', icon: Truck, target: 'today_schedule' },
];

/** Buttons to the screens a counter starts most of its work on. */
export function Shortcuts({ onOpen }: { onOpen: (screen: string) => void }) {
  const t = useLanguageStore((s) => s.t);
  return (
    <section className="rounded-xl border border-line bg-white p-4" data-testid="shortcuts">
      <h2 className="text-sm font-bold text-ink">{t('dash.quick_terminals')}</h2>
      <p className="mb-3 text-xs text-ink-soft">{t('dash.quick_terminals_sub')}</p>
      <div className="space-y-2">
        {SHORTCUTS.map((s) => {
          const Icon = s.icon;
          return (
            <button
              key={s.target}
              type="button"
              data-shortcut={s.target}
              onClick={() => onOpen(s.target)}
              className="flex w-full items-center gap-3 rounded-lg border border-line px-3 py-2 text-start hover:bg-page"
            >
              <Icon className="h-4 w-4 text-brand" />
              <span>
                <span className="block text-xs font-bold text-ink">{t(s.titleKey)}</span>
                <span className="block text-[11px] text-ink-soft">{t(s.subKey)}</span>
              </span>
            </button>
          );
        })}
      </div>
    </section>
  );
}
