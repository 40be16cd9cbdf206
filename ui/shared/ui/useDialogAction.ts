import { useState } from 'react';
import { errorText, refusalText } from '../api/errorText';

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

/**
 * A dialog's one action whose failure is alerted: `run` shows the busy state,
 * calls `onDone` on success, and on failure alerts "`failure`: " and the
 * command's text while the dialog stays open with its entries.
 */
export function useAlertedAction() {
  const [busy, setBusy] = useState(false);
  const run = async (action: () => Promise<unknown>, onDone: () => void, failure: string) => {
    setBusy(true);
    try {
      await action();
      setBusy(false);
      onDone();
    } catch (e) {
      setBusy(false);
      alert(`${failure}: ${errorText(e)}`);
    }
  };
  return { busy, run };
}

/**
 * A dialog's one action behind a required reason: `submit` refuses an empty
 * (or blank) reason with `requiredText` before any call, else runs as `run`.
 */
export function useReasonAction(requiredText: string) {
  const [reason, setReason] = useState('');
  const { busy, error, setError, run } = useDialogAction();
  const submit = (action: () => Promise<unknown>, onDone: () => void, refusal?: string) => {
    if (!reason.trim()) {
      setError(requiredText);
      return;
    }
    void run(action, onDone, refusal);
  };
  return { reason, setReason, busy, error, submit };
}
