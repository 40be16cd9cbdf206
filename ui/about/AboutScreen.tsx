import { useEffect, useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';

const BUILT_IN_VERSION = '1.2.0';

/** Product title, running version and description. */
export function AboutScreen() {
  const t = useLanguageStore((s) => s.t);
  const [version, setVersion] = useState(BUILT_IN_VERSION);

  useEffect(() => {
    callCommand('get_app_version').then(
      (answer) => {
        if (answer) setVersion(answer);
      },
      (error) => console.error('Failed to fetch app version:', error),
    );
  }, []);

  return (
    <div className="mx-auto max-w-3xl">
      <h1 className="text-xl font-bold text-ink">{t('about.title')}</h1>
      <p className="text-xs text-ink-soft">{t('about.desc')}</p>
      <div className="mt-4 rounded-lg border border-line bg-white p-6">
        <div className="flex items-center gap-4">
          <div className="flex h-16 w-16 items-center justify-center rounded-lg border border-line bg-brand-lighter">
            <img src="./favicon.png" alt="Sudvance Logo" className="h-10 w-10 object-contain" />
          </div>
          <div>
            <div className="text-lg font-bold text-ink">{t('app.title')}</div>
            <div data-testid="about-version" className="text-xs font-semibold text-brand">
              {`${t('about.version')} (v${version})`}
            </div>
          </div>
        </div>
        <p className="mt-4 text-sm text-ink-soft">{t('about.desc')}</p>
      </div>
    </div>
  );
}
