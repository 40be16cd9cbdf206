import { useEffect, useState } from 'react';
import { LoginScreen } from '../login/LoginScreen';
import { SetupWizard } from '../setup/SetupWizard';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { useNavigationStore } from '../shared/stores/useNavigationStore';
import { MobileBottomNav } from './MobileBottomNav';
import { ServerFailureNotice } from './ServerFailureNotice';
import { ScreenSwitch } from './ScreenSwitch';
import { Sidebar } from './Sidebar';
import { StartupView } from './StartupView';
import { TitleBar } from './TitleBar';
import { useFunctionKeys } from './useFunctionKeys';
import { useIdlePrefetch } from './useIdlePrefetch';

function NarrowHeader() {
  const name = useCompanyStore((s) => s.name);
  const logo = useCompanyStore((s) => s.logoDataUrl);
  const screen = useNavigationStore((s) => s.activeScreen);
  return (
    <header className="flex items-center gap-2 border-b border-line bg-white px-3 py-2">
      <img
        src={logo || './favicon.png'}
        alt=""
        className="h-8 w-8 object-contain"
        onError={(e) => {
          e.currentTarget.src = './favicon.png';
        }}
      />
      <span className="flex-1 truncate text-sm font-bold text-ink">{name || 'Sudvance Enterprise'}</span>
      <span className="rounded bg-brand-light px-2 py-0.5 text-[10px] font-bold text-brand uppercase">{screen}</span>
    </header>
  );
}

function SignedInLayout({ isMobile }: { isMobile: boolean }) {
  const screen = useNavigationStore((s) => s.activeScreen);
  return (
    <div className="flex min-h-0 flex-1">
      <Sidebar />
      <div className="flex min-w-0 flex-1 flex-col">
        {isMobile && <NarrowHeader />}
        <main data-testid="main-region" className={`flex-1 overflow-y-auto ${isMobile ? 'p-3 pb-20' : 'p-8'}`}>
          <div className="mx-auto max-w-7xl">
            <ScreenSwitch screen={screen} />
          </div>
        </main>
      </div>
      {isMobile && <MobileBottomNav />}
    </div>
  );
}

/** The page's root: start-up, the gates, and the signed-in frame. */
export function App() {
  const isMobile = useIsMobile();
  const [starting, setStarting] = useState(true);
  const { hydrated, isLoading, isFirstRun, isAuthenticated } = useAuthStore();

  useEffect(() => {
    (async () => {
      setStarting(true);
      await useCompanyStore.getState().loadCompany();
      await useAuthStore.getState().checkFirstRun();
      setStarting(false);
    })();
  }, []);

  useFunctionKeys();
  useIdlePrefetch();

  let view;
  if (starting || !hydrated || (isLoading && isFirstRun)) {
    view = <StartupView />;
  } else if (isFirstRun) {
    view = (
      <div className="flex-1 overflow-y-auto">
        <SetupWizard />
      </div>
    );
  } else if (isAuthenticated) {
    view = <SignedInLayout isMobile={isMobile} />;
  } else {
    view = (
      <div className="flex flex-1 overflow-y-auto p-4">
        <div className="m-auto w-full max-w-md">
          <LoginScreen />
        </div>
      </div>
    );
  }

  return (
    <div className="flex h-full flex-col bg-page select-none">
      {!isMobile && <TitleBar />}
      <ServerFailureNotice />
      <div className="flex min-h-0 flex-1 flex-col">{view}</div>
    </div>
  );
}
