import { expect, it, vi } from 'vitest';
import { useReasonAction } from '../../shared/ui/useDialogAction';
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
