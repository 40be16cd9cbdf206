import { useCallback, useState } from 'react';
import { AlertCircle, ArrowRight, CalendarClock, ClipboardList, Clock, RefreshCw, TrendingUp, Truck, Wallet, type LucideIcon } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import type { DashboardKpis, StatusSlice } from '../shared/api/records';
import { useFormatMoney } from '../shared/helpers/formatMoney';
import { isAdminRole } from '../shared/helpers/roles';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { useLatestLoad } from '../shared/helpers/useLatestLoad';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { useNavigationStore } from '../shared/stores/useNavigationStore';
import { BackupNoticeList, useBackupNotices } from '../shared/ui/BackupNoticeList';
import { EMPTY_SLICES, greetingKey, headerDate, PERIODS, trendFooter, type Metric, type Period } from './dashboardText';
import { ChoiceButtons } from './ChoiceButtons';
import { OperationsPanel } from './OperationsPanel';
import { RecentOrders, Shortcuts } from './RecentOrders';
import { StatusDonut } from './StatusDonut';
import { TrendChart } from './TrendChart';

interface CardSpec {
  titleKey: string;
  icon: LucideIcon;
  value: string;
  description: string;
  footer: { kind: 'trend'; percent: number | undefined } | { kind: 'action' };
  target: string;
}

function FigureCard({ card, onOpen }: { card: CardSpec; onOpen: (screen: string) => void }) {
  const t = useLanguageStore((s) => s.t);
  const Icon = card.icon;
  const trend = card.footer.kind === 'trend' ? trendFooter(card.footer.percent, t('dash.vs_prev')) : null;
  return (
    <button
      type="button"
      onClick={() => onOpen(card.target)}
      data-card={card.target}
      className="flex flex-col rounded-xl border border-line bg-white p-4 text-start hover:border-brand"
    >
      <div className="flex items-center justify-between">
        <span className="text-xs font-semibold text-ink-soft">{t(card.titleKey)}</span>
        <Icon className="h-4 w-4 text-brand" />
      </div>
      <span className="mt-2 text-xl font-bold text-ink">
        <bdi data-testid="card-value">{card.value}</bdi>
      </span>
      <span className="text-[11px] text-ink-soft">{card.description}</span>
      {trend ? (
        <span className={`mt-2 text-[11px] font-semibold ${trend.up ? 'text-emerald-600' : 'text-red-600'}`}>{trend.text}</span>
      ) : (
        <span className="mt-2 flex items-center gap-1 text-[11px] font-semibold text-brand">
          {t('dash.action_required')} <ArrowRight className="h-3 w-3 rtl:rotate-180" />
        </span>
      )}
    </button>
  );
}

/** The landing screen: the chosen period's figures, today's work queues, the trend, the status mix and the newest orders. */
export function DashboardScreen() {
  const t = useLanguageStore((s) => s.t);
  const setScreen = useNavigationStore((s) => s.setScreen);
  const openSettingsTab = useNavigationStore((s) => s.openSettingsTab);
  const isAdmin = useAuthStore((s) => isAdminRole(s.user?.role));
  const backupNotices = useBackupNotices(isAdmin);
  const shopName = useCompanyStore((s) => s.name) || 'My Laundry';
  const symbol = useCompanyStore((s) => s.currencySymbol) || 'AED';
  const money = useFormatMoney();
  const narrow = useIsMobile();

  const [period, setPeriod] = useState<Period>('today');
  const [metric, setMetric] = useState<Metric>('sales');
  // A quick switch of period keeps the figures of the period shown last.
  const fetchKpis = useCallback(() => callCommand('get_dashboard_kpis', { period }), [period]);
  const { data: kpis, loading, error, load } = useLatestLoad<DashboardKpis | null>(fetchKpis, null, String);

  const now = new Date();
  const count = (n: number | undefined) => String(n ?? 0);
  const cards: CardSpec[] = [
    {
      titleKey: 'dash.today_revenue',
      icon: TrendingUp,
      value: money(kpis?.today_sales ?? 0),
      description: `${count(kpis?.today_orders)} ${t('nav.orders')}`,
      footer: { kind: 'trend', percent: kpis?.period_sales_trend_pct },
      target: 'reports',
    },
    {
      titleKey: 'nav.payments',
      icon: Wallet,
      value: money(kpis?.today_collections ?? 0),
      description: t('pos.payment_mode'),
      footer: { kind: 'trend', percent: kpis?.period_collections_trend_pct },
      target: 'payments',
    },
    {
      titleKey: 'dash.pending_payments',
      icon: AlertCircle,
      value: money(kpis?.total_outstanding ?? 0),
      description: `${count(kpis?.total_outstanding_customers)} ${t('nav.customers')}`,
      footer: { kind: 'action' },
      target: 'outstanding',
    },
    {
      titleKey: 'dash.active_orders',
      icon: Clock,
      value: count(kpis?.active_orders),
      description: t('status.in_progress'),
      footer: { kind: 'action' },
      target: 'orders',
    },
    {
      titleKey: 'dash.ready_orders',
      icon: ClipboardList,
      value: count(kpis?.ready_orders),
      description: t('status.ready'),
      footer: { kind: 'action' },
      target: 'orders',
    },
    {
      titleKey: 'nav.today_schedule',
      icon: Truck,
      value: count(kpis?.pending_deliveries),
      description: t('nav.logistics'),
      footer: { kind: 'action' },
      target: 'today_schedule',
    },
  ];
  const slices: StatusSlice[] =
    kpis?.status_distribution ??
    EMPTY_SLICES.map((s) => ({ status: s.status, label: t(s.labelKey), count: 0, percentage: 0, color: s.color }));

  return (
    <div className="space-y-4 p-4 md:p-6" data-testid="dashboard-screen">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex flex-wrap items-center gap-2 text-[11px] font-semibold">
            <span className="rounded-full bg-brand-light px-2 py-0.5 text-brand">{t('dash.ops_center')}</span>
            <span className="flex items-center gap-1 text-ink-soft">
              <CalendarClock className="h-3 w-3" /> {headerDate(now)}
            </span>
          </div>
          <h1 className="mt-1 text-xl font-bold text-ink" data-testid="greeting">
            {t(greetingKey(now.getHours()))}, {shopName}
          </h1>
          <p className="text-xs text-ink-soft">{t('dash.subtitle')}</p>
        </div>
        <div className="flex items-center gap-2">
          <ChoiceButtons
            name="period"
            choices={PERIODS}
            chosen={period}
            onChoose={setPeriod}
            frameClassName="flex rounded-lg border border-line bg-white p-0.5"
            buttonClassName="px-3 py-1.5"
          />
          <button
            type="button"
            title="Refresh Dashboard Statistics"
            data-testid="dashboard-refresh"
            onClick={() => {
              load();
              void backupNotices.reload();
            }}
            className="flex items-center gap-1 rounded-lg border border-line bg-white px-3 py-1.5 text-xs font-semibold text-ink hover:bg-page"
          >
            <RefreshCw className={`h-3.5 w-3.5 ${loading ? 'animate-spin' : ''}`} />
            {!narrow && t('dash.refresh')}
          </button>
        </div>
      </header>

      {error && (
        <div role="alert" className="flex items-center gap-2 rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700">
          <AlertCircle className="h-4 w-4" /> {error}
        </div>
      )}

      <BackupNoticeList
        notices={backupNotices.notices}
        action={
          <button type="button" data-testid="open-backup-settings" onClick={() => openSettingsTab('backup')} className="rounded-md border border-red-300 bg-white px-3 py-1.5 text-xs font-semibold text-red-800 hover:bg-red-100">
            Open Backup Settings
          </button>
        }
      />

      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3 2xl:grid-cols-6">
        {cards.map((card) => (
          <FigureCard key={card.titleKey} card={card} onOpen={setScreen} />
        ))}
      </div>

      <OperationsPanel operations={kpis?.operations ?? null} onOpen={setScreen} />

      <div className="grid grid-cols-1 gap-4 xl:grid-cols-[2fr_1fr]">
        <TrendChart points={kpis?.trend_points ?? []} metric={metric} onMetric={setMetric} symbol={symbol} />
        <StatusDonut slices={slices} />
      </div>

      <div className="grid grid-cols-1 gap-4 xl:grid-cols-[2fr_1fr]">
        <RecentOrders orders={kpis?.recent_orders_extended ?? []} money={money} onOpen={setScreen} />
        <Shortcuts onOpen={setScreen} />
      </div>
    </div>
  );
}
