import { useEffect, useState } from 'react';
import { RefreshCw } from 'lucide-react';
import { shellBridge } from '../shared/api/bridge';

/** The shell's answer to "start.progress": an upgrade's finished pieces of work of `total` (0: none runs). */
interface StartProgress {
  ready: boolean;
  done: number;
  total: number;
}

const POLL_MS = 250;

/**
 * How far the shell's start has come, asked again every POLL_MS while shown
 * and until the start is done. Null outside the shell, before the first
 * answer, and where the shell does not know the question.
 */
function useStartProgress(): StartProgress | null {
  const [progress, setProgress] = useState<StartProgress | null>(null);
  useEffect(() => {
    const bridge = shellBridge();
    if (!bridge?.send) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = async () => {
      let answer: StartProgress;
      try {
        answer = (await bridge.send!('start.progress')) as StartProgress;
      } catch {
        return;
      }
      if (stopped) return;
      setProgress(answer);
      if (!answer?.ready) timer = setTimeout(ask, POLL_MS);
    };
    void ask();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, []);
  return progress;
}

/** Shown while the page starts and while the set-up is being stored. */
export function StartupView() {
  const progress = useStartProgress();
  const upgrading = progress !== null && !progress.ready && progress.total > 0;
  return (
    <div data-testid="startup-view" className="flex h-full flex-col items-center justify-center bg-page select-none">
      <div className="flex h-16 w-16 items-center justify-center rounded-full border border-line bg-white shadow-md">
        <RefreshCw size={32} className="animate-spin text-blue-600" />
      </div>
      <div className="mt-4 text-xl font-extrabold text-ink">Sudvance Enterprise</div>
      {upgrading ? (
        <div data-testid="startup-upgrade" role="status" className="mt-1 flex flex-col items-center text-xs font-medium text-ink-soft">
          <div>
            Updating the shop's database: step {Math.min(progress.done + 1, progress.total)} of {progress.total}...
          </div>
          <div className="mt-2 h-1.5 w-48 overflow-hidden rounded-full bg-line">
            <div className="h-full bg-blue-600" style={{ width: `${(100 * progress.done) / progress.total}%` }} />
          </div>
          <div className="mt-2">This can take a few minutes on a large shop. Please keep the program open.</div>
        </div>
      ) : (
        <div className="mt-1 text-xs font-medium text-ink-soft">Starting POS engine &amp; loading local database...</div>
      )}
    </div>
  );
}
