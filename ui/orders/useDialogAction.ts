import { useState } from 'react';

/**
 * A dialog's one action: `run` shows the busy state, keeps the dialog open
 * with the command's text on failure, and calls `onDone` on success.
 */
export function useDialogAction() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const run = async (action: () => Promise<unknown>, onDone: () => void) => {
    setBusy(true);
    setError('');
    try {
      await action();
      setBusy(false);
      onDone();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}
