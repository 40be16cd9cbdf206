import { AlertTriangle, CheckCircle2, Clock, PackageCheck, Truck, type LucideIcon } from 'lucide-react';
import type { DashboardOperations, OperationsItem } from '../shared/api/records';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';

type QueueKey = 'waiting_processing' | 'ready_pickup' | 'overdue' | 'today_pickups' | 'today_deliveries';

const QUEUES: {
  key: QueueKey;
  icon: LucideIcon;
  headingKey: string;
  descKey: string;
  emptyKey: string;
  buttonKey: string;
  target: string;
}[] = [
  {
    key: 'waiting_processing',
    icon: Clock,
    headingKey: 'dash.waiting_processing',
    descKey: 'dash.waiting_desc',
    emptyKey: 'dash.no_waiting',
    buttonKey: 'dash.view_all_orders',
    target: 'orders',
  },
  {
    key: 'ready_pickup',
    icon: PackageCheck,
    headingKey: 'dash.ready_pickup',
    descKey: 'dash.ready_desc',
    emptyKey: 'dash.no_ready',
    buttonKey: 'dash.view_ready_shelf',
    target: 'orders',
  },
  {
    key: 'overdue',
    icon: AlertTriangle,
    headingKey: 'dash.overdue_orders',
    descKey: 'dash.overdue_desc',
    emptyKey: 'dash.no_overdue',
    buttonKey: 'dash.resolve_overdue',
    target: 'orders',
  },
  {
    key: 'today_pickups',
    icon: CheckCircle2,
    headingKey: 'dash.todays_pickups',
    descKey: 'dash.pickups_desc',
    emptyKey: 'dash.no_pickups',
    buttonKey: 'dash.pickup_schedule',
    target: 'today_schedule',
  },
  {
    key: 'today_deliveries',
    icon: Truck,
    headingKey: 'dash.todays_deliveries',
    descKey: 'dash.deliveries_desc',
    emptyKey: 'dash.no_deliveries',
    buttonKey: 'dash.delivery_schedule',
    target: 'today_schedule',
  },
];

function QueueItem({ item, kind }: { item: OperationsItem; kind: QueueKey }) {
  const overdue = kind === 'overdue';
  return (
    <li className={`rounded-md border px-2 py-1.5 text-xs ${overdue ? 'border-red-300 text-red-700' : 'border-line text-ink'}`}>
      {/* An order number or an amount never breaks: the pair wraps as a whole when the queue is narrow. */}
      <div className="flex flex-wrap justify-between gap-x-2">
        <bdi className="font-semibold whitespace-nowrap">{item.order_number}</bdi>
        <bdi className={`whitespace-nowrap ${kind === 'ready_pickup' ? 'font-semibold text-emerald-700' : ''}`}>{item.detail}</bdi>
      </div>
      <div className={`truncate ${overdue ? '' : 'text-ink-soft'}`}>{item.customer_name}</div>
    </li>
  );
}

/** Today's five work queues, each with its count, first entries and a way to the screen that works them. */
export function OperationsPanel({ operations, onOpen }: { operations: DashboardOperations | null; onOpen: (screen: string) => void }) {
  const t = useLanguageStore((s) => s.t);
  return (
    <section className="rounded-xl border border-line bg-white p-4" data-testid="operations-panel">
      <div className="mb-3 flex flex-wrap items-baseline justify-between gap-2">
        <h2 className="text-sm font-bold text-ink">{t('dash.ops_priorities')}</h2>
        <span className="text-xs text-ink-soft">{t('dash.priorities_subtitle')}</span>
      </div>
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-5">
        {QUEUES.map((q) => {
          const count = operations?.[`${q.key}_count` as const] ?? 0;
          const items = operations?.[`${q.key}_items` as const] ?? [];
          const Icon = q.icon;
          return (
            <div key={q.key} className="flex flex-col rounded-lg border border-line p-3" data-queue={q.key}>
              <div className="flex items-center justify-between">
                <Icon className={`h-4 w-4 ${q.key === 'overdue' ? 'text-red-600' : 'text-brand'}`} />
                <span className="rounded-full bg-brand-light px-2 text-xs font-bold text-brand" data-testid="queue-count">
                  {count}
                </span>
              </div>
              <h3 className="mt-2 text-xs font-bold text-ink">{t(q.headingKey)}</h3>
              <p className="text-[11px] text-ink-soft">{t(q.descKey)}</p>
              {items.length > 0 ? (
                <ul className="mt-2 flex-1 space-y-1.5">
                  {items.map((item, i) => (
                    <QueueItem key={`${item.id}-${i}`} item={item} kind={q.key} />
                  ))}
                </ul>
              ) : (
                <p className={`mt-2 flex-1 text-xs ${q.key === 'overdue' ? 'text-emerald-700' : 'text-ink-faint'}`}>{t(q.emptyKey)}</p>
              )}
              <button type="button" onClick={() => onOpen(q.target)} className="mt-2 text-start text-xs font-semibold text-brand hover:underline">
                {t(q.buttonKey)}
              </button>
            </div>
          );
        })}
      </div>
    </section>
  );
}
