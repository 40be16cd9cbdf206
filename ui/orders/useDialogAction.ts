import { useState } from 'react';
import { errorText, refusalText } from '../shared/api/errorText';

/**
 * A dialog's one action: `run` shows the busy state, keeps the dialog open
 * with the command's text on failure, and calls `onDone` on success. A
 * refusal the command gives no words of its own is led by `refusal`.
 */
export function useDialogAction() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const run = async (action: () => Promise<unknown>, onDone: () => void, refusal?: string) => {
    setBusy(true);
    setError('');
    try {
      await action();
      setBusy(false);
      onDone();
    } catch (e) {
      setError(refusal ? refusalText(e, refusal) : errorText(e));
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}
