import type { User } from '../shared/api/records';
import { nameInitials } from './scheduleLogic';

const linkButton = 'rounded-md border border-line px-2 py-1 text-xs font-semibold text-ink hover:bg-page';

/** The driver accounts with their contacts and status; editing and password resets are the screen's dialogs. */
export function DriversRegistry({ drivers, onEdit, onResetPassword }: { drivers: readonly User[]; onEdit: (driver: User) => void; onResetPassword: (driver: User) => void }) {
  if (drivers.length === 0) {
    return (
      <div className="rounded-lg border border-line bg-white p-8 text-center" data-testid="drivers-registry">
        <p className="font-bold text-ink">No drivers registered yet</p>
        <p className="text-sm text-ink-soft">Use the "Register Driver" button above to create the first driver account.</p>
      </div>
    );
  }
  return (
    <div className="overflow-x-auto rounded-lg border border-line bg-white" data-testid="drivers-registry">
      <table className="w-full text-sm">
        <thead>
          <tr className="border-b border-line text-[11px] tracking-wide text-ink-soft uppercase">
            {['Driver ID', 'Name', 'Username', 'Mobile & Email', 'Status', 'Actions'].map((h) => (
              <th key={h} className="px-3 py-2 text-left font-bold">
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {drivers.map((d) => (
            <tr key={d.id} data-driver={d.username} className="border-b border-line/60 last:border-0">
              <td className="px-3 py-2">#{d.id}</td>
              <td className="px-3 py-2">
                <span className="mr-2 inline-flex h-7 w-7 items-center justify-center rounded-full bg-indigo-100 text-[11px] font-bold text-indigo-800">
                  {nameInitials(d.name)}
                </span>
                {d.name}
              </td>
              <td className="px-3 py-2 text-ink-soft">{d.username}</td>
              <td className="px-3 py-2">
                <div>{d.mobile || '—'}</div>
                <div className="text-[11px] text-ink-soft">{d.email || 'No email configured'}</div>
              </td>
              <td className="px-3 py-2">
                <span className={`rounded px-2 py-0.5 text-[10px] font-bold ${d.is_active ? 'bg-green-100 text-green-800' : 'bg-gray-100 text-gray-600'}`}>
                  {d.is_active ? 'Active' : 'Inactive'}
                </span>
              </td>
              <td className="px-3 py-2">
                <div className="flex gap-2">
                  <button type="button" className={linkButton} onClick={() => onEdit(d)}>
                    Edit Profile
                  </button>
                  <button type="button" className={linkButton} onClick={() => onResetPassword(d)}>
                    Reset Password
                  </button>
                </div>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
