import { useEffect, useState } from 'react';
import { X } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';

/**
 * Why this terminal's LAN server is not running when its start failed, such
 * as the program's own start at launch on a port another program holds: the
 * other counters cannot reach this one until it is mended. Asked once when
 * the page starts; dismissed by the user.
 */
export function ServerFailureNotice() {
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    callCommand('get_network_server_failure')
      .then((text) => {
        if (live) setFailure(text);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  if (!failure) return null;
  return (
    <div role="alert" data-testid="server-failure" className="flex items-center gap-3 border-b border-red-200 bg-red-50 px-4 py-2 text-sm font-semibold text-red-800">
      <span className="flex-1">{failure}</span>
      <button type="button" aria-label="Dismiss" onClick={() => setFailure(null)} className="rounded p-1 hover:bg-red-100">
        <X size={16} />
      </button>
    </div>
  );
}
