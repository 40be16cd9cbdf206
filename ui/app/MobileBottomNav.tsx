import { useState } from 'react';
import { MoreHorizontal, X } from 'lucide-react';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useLayer } from '../shared/ui/layerStack';
import { useNavigationStore } from '../shared/stores/useNavigationStore';
import { narrowItems } from './screens';

/** The narrow layout's bottom bar, with a sheet for the remaining screens. */
export function MobileBottomNav() {
  const t = useLanguageStore((s) => s.t);
  const activeScreen = useNavigationStore((s) => s.activeScreen);
  const setScreen = useNavigationStore((s) => s.setScreen);
  const role = useAuthStore((s) => s.user?.role);
  const [menuOpen, setMenuOpen] = useState(false);
  useLayer(() => setMenuOpen(false), menuOpen);

  const choose = (screen: string) => {
    setScreen(screen);
    setMenuOpen(false);
  };

  return (
    <>
      {menuOpen && (
        <div className="fixed inset-0 z-40 bg-black/50" onClick={() => setMenuOpen(false)}>
          <div
            className="absolute inset-x-0 bottom-16 rounded-t-2xl bg-white p-4"
            onClick={(e) => e.stopPropagation()}
          >
            <div className="mb-3 flex items-center justify-between">
              <h2 className="text-sm font-bold text-ink">More Features</h2>
              <button type="button" aria-label="Close" onClick={() => setMenuOpen(false)} className="text-ink-soft">
                <X size={18} />
              </button>
            </div>
            <div className="grid grid-cols-3 gap-2">
              {narrowItems('menu', role).map((item) => (
                <button
                  key={item.id}
                  type="button"
                  data-screen={item.id}
                  onClick={() => choose(item.id)}
                  className={`flex flex-col items-center gap-1 rounded-lg p-3 text-[11px] ${activeScreen === item.id ? 'bg-brand text-white' : 'bg-page text-ink-soft'}`}
                >
                  <item.icon size={20} />
                  {t(item.labelKey)}
                </button>
              ))}
            </div>
          </div>
        </div>
      )}
      <nav data-testid="bottom-nav" className="fixed inset-x-0 bottom-0 z-50 h-16 border-t border-line bg-white">
        <div className="mx-auto grid h-full max-w-md grid-cols-5">
          {narrowItems('bar', role).map((item) => {
            const active = activeScreen === item.id && !menuOpen;
            return (
              <button
                key={item.id}
                type="button"
                data-screen={item.id}
                onClick={() => choose(item.id)}
                className={`flex flex-col items-center justify-center gap-0.5 text-[10px] ${active ? 'font-bold text-brand' : 'text-ink-soft'}`}
              >
                <span className={`rounded-full p-1.5 ${active ? 'bg-brand-light' : ''}`}>
                  <item.icon size={18} />
                </span>
                {t(item.labelKey)}
              </button>
            );
          })}
          <button
            type="button"
            data-testid="more-menu"
            onClick={() => setMenuOpen((open) => !open)}
            className={`flex flex-col items-center justify-center gap-0.5 text-[10px] ${menuOpen ? 'font-bold text-brand' : 'text-ink-soft'}`}
          >
            <span className={`rounded-full p-1.5 ${menuOpen ? 'bg-brand-light' : ''}`}>
              <MoreHorizontal size={18} />
            </span>
            {t('common.actions')}
          </button>
        </div>
      </nav>
    </>
  );
}
