import { Fragment, useEffect, useState } from 'react';
import { ChevronDown, ChevronLeft, ChevronRight, ChevronUp, LogOut } from 'lucide-react';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { useNavigationStore } from '../shared/stores/useNavigationStore';
import { SIDEBAR_GROUPS, sidebarGroups } from './screens';

const COLLAPSED_KEY = 'sidebar-collapsed';

function readCollapsed(): boolean {
  try {
    return localStorage.getItem(COLLAPSED_KEY) === 'true';
  } catch {
    return false;
  }
}

/** The wide layout's navigation column, collapsible to icons. */
export function Sidebar() {
  const t = useLanguageStore((s) => s.t);
  const activeScreen = useNavigationStore((s) => s.activeScreen);
  const setScreen = useNavigationStore((s) => s.setScreen);
  const logout = useAuthStore((s) => s.logout);
  const role = useAuthStore((s) => s.user?.role);
  const groups = sidebarGroups(role);
  const name = useCompanyStore((s) => s.name);
  const logo = useCompanyStore((s) => s.logoDataUrl);
  const [collapsed, setCollapsed] = useState(readCollapsed);
  const [openGroups, setOpenGroups] = useState<Record<string, boolean>>(() =>
    Object.fromEntries(SIDEBAR_GROUPS.map((g) => [g.id, true])),
  );

  useEffect(() => {
    useCompanyStore.getState().loadCompany();
    window.__setScreen = useNavigationStore.getState().setScreen;
  }, []);

  useEffect(() => {
    try {
      localStorage.setItem(COLLAPSED_KEY, collapsed ? 'true' : 'false');
    } catch {
      // The state then lasts for this page only.
    }
  }, [collapsed]);

  // A screen chosen by any means opens its group again.
  useEffect(() => {
    const group = sidebarGroups(role).find((g) => g.items.some((i) => i.id === activeScreen));
    if (group) setOpenGroups((open) => (open[group.id] ? open : { ...open, [group.id]: true }));
  }, [activeScreen, role]);

  return (
    <aside
      data-testid="sidebar"
      className={`relative hidden h-full shrink-0 flex-col border-e border-line bg-white transition-all duration-300 md:flex ${collapsed ? 'w-16' : 'w-64'}`}
    >
      <div className="relative flex items-center gap-3 border-b border-line bg-brand-lighter p-3">
        <img
          src={logo || './favicon.png'}
          alt=""
          className={`shrink-0 rounded-full border border-line bg-white object-contain ${collapsed ? 'h-10 w-10' : 'h-12 w-12'}`}
        />
        {!collapsed && <span className="truncate text-sm font-bold text-ink">{name || 'My Laundry'}</span>}
        <button
          type="button"
          data-testid="sidebar-toggle"
          title={collapsed ? 'Expand Sidebar' : 'Collapse Sidebar'}
          onClick={() => setCollapsed((c) => !c)}
          className="absolute -end-3 top-1/2 z-10 flex h-6 w-6 -translate-y-1/2 items-center justify-center rounded-full border border-line bg-white text-ink-soft shadow hover:text-brand"
        >
          {collapsed ? <ChevronRight size={14} className="rtl:rotate-180" /> : <ChevronLeft size={14} className="rtl:rotate-180" />}
        </button>
      </div>

      <nav className="no-scrollbar flex-1 overflow-y-auto p-2">
        {groups.map((group, index) => {
          const holdsActive = group.items.some((i) => i.id === activeScreen);
          if (collapsed) {
            return (
              <Fragment key={group.id}>
                {index > 0 && <hr className="my-2 border-line" />}
                {group.items.map((item) => (
                  <button
                    key={item.id}
                    type="button"
                    title={t(item.labelKey)}
                    data-screen={item.id}
                    onClick={() => setScreen(item.id)}
                    className={`mx-auto mb-1 flex h-10 w-10 items-center justify-center rounded-md ${activeScreen === item.id ? 'bg-brand-light text-brand' : 'text-ink-soft hover:bg-page'}`}
                  >
                    <item.icon size={18} />
                  </button>
                ))}
              </Fragment>
            );
          }
          return (
            <div key={group.id} className="mb-2">
              <button
                type="button"
                onClick={() => setOpenGroups((open) => ({ ...open, [group.id]: !open[group.id] }))}
                className={`flex w-full items-center justify-between px-2 py-1 text-[10px] font-bold tracking-wider uppercase ${holdsActive ? 'text-brand' : 'text-ink-faint'}`}
              >
                {t(group.titleKey)}
                {openGroups[group.id] ? <ChevronUp size={12} /> : <ChevronDown size={12} />}
              </button>
              {openGroups[group.id] &&
                group.items.map((item) => {
                  const active = activeScreen === item.id;
                  return (
                    <button
                      key={item.id}
                      type="button"
                      data-screen={item.id}
                      onClick={() => setScreen(item.id)}
                      className={`flex w-full items-center gap-3 rounded-md px-3 py-2 text-sm ${active ? 'bg-brand-light font-semibold text-brand' : 'text-ink-soft hover:bg-page'}`}
                    >
                      <item.icon size={16} />
                      <span className="flex-1 truncate text-start">{t(item.labelKey)}</span>
                      {active && <span className="h-1.5 w-1.5 rounded-full bg-brand" />}
                    </button>
                  );
                })}
            </div>
          );
        })}
      </nav>

      <div className="border-t border-line bg-brand-lighter p-2">
        <button
          type="button"
          data-testid="sign-out"
          title={t('nav.signout')}
          onClick={logout}
          className={`flex items-center gap-3 text-sm text-ink-soft hover:bg-red-50 hover:text-red-600 ${collapsed ? 'mx-auto h-10 w-10 justify-center rounded-full' : 'w-full rounded-md px-3 py-2'}`}
        >
          <LogOut size={16} className="rtl:rotate-180" />
          {!collapsed && t('nav.signout')}
        </button>
      </div>
    </aside>
  );
}
