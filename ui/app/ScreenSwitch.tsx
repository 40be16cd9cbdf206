import { AboutScreen } from '../about/AboutScreen';
import { SettingsScreen } from '../settings/SettingsScreen';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';

/** Screens that later parts of the program fill in; until then they show their title. */
const PENDING_SCREENS: Record<string, string> = {
  dashboard: 'nav.dashboard',
  orders: 'nav.orders',
  pos: 'nav.pos',
  logistics: 'nav.logistics',
  customers: 'nav.customers',
  pricing: 'nav.items',
  expenses: 'nav.expenses',
  reports: 'nav.reports',
  payments: 'nav.payments',
  outstanding: 'nav.outstanding',
  today_schedule: 'nav.today_schedule',
  all_schedules: 'nav.all_schedules',
};

function PendingScreen({ titleKey }: { titleKey: string }) {
  const t = useLanguageStore((s) => s.t);
  return (
    <h1 data-testid="screen-title" className="text-xl font-bold text-ink">
      {t(titleKey)}
    </h1>
  );
}

/** Shows the screen of a screen id; an unknown id shows nothing. */
export function ScreenSwitch({ screen }: { screen: string }) {
  if (screen === 'settings') return <SettingsScreen />;
  if (screen === 'about') return <AboutScreen />;
  const titleKey = Object.hasOwn(PENDING_SCREENS, screen) ? PENDING_SCREENS[screen] : undefined;
  return titleKey ? <PendingScreen key={screen} titleKey={titleKey} /> : null;
}
