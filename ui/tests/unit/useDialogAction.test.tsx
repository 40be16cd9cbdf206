import { expect, it, vi } from 'vitest';
import { useAlertedAction, useReasonAction } from '../../shared/ui/useDialogAction';
import { mount } from './screenHarness';

/** A dialog of one required reason whose action the test gives. */
function ReasonDialog({ action, onDone }: { action: (reason: string) => Promise<unknown>; onDone: () => void }) {
  const { reason, setReason, busy, error, submit } = useReasonAction('A reason is required.');
  return (
    <div>
      <p role="alert">{error}</p>
      <textarea name="reason" value={reason} onChange={(e) => setReason(e.target.value)} />
      <button type="button" disabled={busy} onClick={() => submit(() => action(reason), onDone)}>
        Confirm
      </button>
    </div>
  );
}

it.each([
  ['no reason', '', 0, 'A reason is required.', 0],
  ['a blank reason', '  \n ', 0, 'A reason is required.', 0],
  ['a reason', ' lost ', 1, '', 1],
])('with %s: calls the action %i time(s) and shows "%s"', async (_, typed, calls, shown, done) => {
  const action = vi.fn(async () => null);
  const onDone = vi.fn();
  const screen = await mount(<ReasonDialog action={action} onDone={onDone} />, () => null);
  await screen.type('[name="reason"]', typed);
  await screen.clickText('Confirm');
  expect(action).toHaveBeenCalledTimes(calls);
  if (calls) expect(action).toHaveBeenCalledWith(typed);
  expect(screen.container.querySelector('[role="alert"]')?.textContent).toBe(shown);
  expect(onDone).toHaveBeenCalledTimes(done);
});

it("keeps the dialog open with the action's text when the action fails", async () => {
  const onDone = vi.fn();
  const screen = await mount(<ReasonDialog action={async () => Promise.reject('Payment not found.')} onDone={onDone} />, () => null);
  await screen.type('[name="reason"]', 'lost');
  await screen.clickText('Confirm');
  await screen.settle();
  expect(screen.container.querySelector('[role="alert"]')?.textContent).toBe('Payment not found.');
  expect(onDone).not.toHaveBeenCalled();
});

/** A dialog whose one action, given by the test, alerts its failure. */
function AlertedDialog({ action, onDone }: { action: () => Promise<unknown>; onDone: () => void }) {
  const { busy, run } = useAlertedAction();
  return (
    <button type="button" disabled={busy} onClick={() => void run(action, onDone, 'Error saving driver')}>
      Save
    </button>
  );
}

it.each([
  ['succeeds', async () => null, 1, []],
  ['fails', async () => Promise.reject('UNIQUE constraint failed: users.username'), 0, ['Error saving driver: UNIQUE constraint failed: users.username']],
])('when the alerted action %s: calls onDone %i time(s) and alerts %j, and is ready again', async (_, action, done, alerts) => {
  const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
  const onDone = vi.fn();
  const screen = await mount(<AlertedDialog action={action} onDone={onDone} />, () => null);
  await screen.clickText('Save');
  await screen.settle();
  expect(onDone).toHaveBeenCalledTimes(done);
  expect(alert.mock.calls.map(([text]) => text)).toEqual(alerts);
  expect(screen.container.querySelector('button')?.disabled).toBe(false);
  alert.mockRestore();
});
