import type { User } from '../shared/api/records';
import { VirtualTable, type TableColumn } from '../shared/ui/VirtualTable';
import { nameInitials } from './scheduleLogic';

const linkButton = 'rounded-md border border-line px-2 py-1 text-xs font-semibold text-ink hover:bg-page';

function columns(onEdit: (driver: User) => void, onResetPassword: (driver: User) => void): TableColumn<User>[] {
  return [
    { key: 'id', header: 'Driver ID', cell: (d) => `#${d.id}` },
    {
      key: 'name',
      header: 'Name',
      cell: (d) => (
        <>
          <span className="me-2 inline-flex h-7 w-7 items-center justify-center rounded-full bg-indigo-100 text-[11px] font-bold text-indigo-800">
            {nameInitials(d.name)}
          </span>
          {d.name}
        </>
      ),
    },
    { key: 'username', header: 'Username', cell: (d) => <span data-driver={d.username}>{d.username}</span> },
    {
      key: 'contact',
      header: 'Mobile & Email',
      cell: (d) => (
        <>
          <div>
            <bdi>{d.mobile || '—'}</bdi>
          </div>
          <div className="text-[11px] text-ink-soft">{d.email || 'No email configured'}</div>
        </>
      ),
    },
    {
      key: 'status',
      header: 'Status',
      cell: (d) => (
        <span className={`rounded px-2 py-0.5 text-[10px] font-bold ${d.is_active ? 'bg-green-100 text-green-800' : 'bg-gray-100 text-gray-600'}`}>
          {d.is_active ? 'Active' : 'Inactive'}
        </span>
      ),
    },
    {
      key: 'actions',
      header: 'Actions',
      cell: (d) => (
        <div className="flex gap-2">
          <button type="button" className={linkButton} onClick={() => onEdit(d)}>
            Edit Profile
          </button>
          <button type="button" className={linkButton} onClick={() => onResetPassword(d)}>
            Reset Password
          </button>
        </div>
      ),
    },
  ];
}

/** The driver accounts with their contacts and status; editing and password resets are the screen's dialogs. */
export function DriversRegistry({
  drivers,
  onEdit,
  onResetPassword,
}: {
  drivers: readonly User[];
  onEdit: (driver: User) => void;
  onResetPassword: (driver: User) => void;
}) {
  if (drivers.length === 0) {
    return (
      <div className="rounded-lg border border-line bg-white p-8 text-center" data-testid="drivers-registry">
        <p className="font-bold text-ink">No drivers registered yet</p>
        <p className="text-sm text-ink-soft">Use the "Register Driver" button above to create the first driver account.</p>
      </div>
    );
  }
  return (
    <div className="rounded-lg border border-line bg-white">
      <VirtualTable rows={drivers} columns={columns(onEdit, onResetPassword)} rowKey={(d) => d.id} testId="drivers-registry" />
    </div>
  );
}
