import { useState, type FormEvent } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { User } from '../shared/api/records';
import { Dialog } from '../shared/ui/Dialog';
import { FormFooter } from '../shared/ui/dialogParts';
import { Field, inputClass } from '../shared/ui/form';
import { useAlertedAction } from '../shared/ui/useDialogAction';

/** Sets a driver's new password; a blank one does nothing, a failure is alerted and the dialog stays. */
export function DriverPasswordDialog({ driver, onDone, onClose }: { driver: User; onDone: () => void; onClose: () => void }) {
  const [password, setPassword] = useState('');
  const { busy, run } = useAlertedAction();

  const update = (e: FormEvent) => {
    e.preventDefault();
    if (!password) return;
    const updated = () => {
      alert(`Password updated successfully for driver ${driver.name}`);
      onDone();
    };
    void run(() => callCommand('change_user_password', { id: driver.id, newPasswordCleartext: password }), updated, 'Error resetting password');
  };

  return (
    <Dialog title="Reset Password" onClose={onClose}>
      <form onSubmit={update} className="space-y-3 p-5 text-sm">
        <p className="text-ink">Assign a new password for driver {driver.name}</p>
        <Field label="New Password *">
          <input name="newDriverPassword" type="password" value={password} onChange={(e) => setPassword(e.target.value)} className={inputClass} />
        </Field>
        <FormFooter onCancel={onClose} busy={busy} submitLabel={busy ? 'Updating…' : 'Update Password'} />
      </form>
    </Dialog>
  );
}
