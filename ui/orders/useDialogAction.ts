import { useState } from 'react';
import { errorText } from '../shared/api/errorText';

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
      setError(errorText(e));
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}
