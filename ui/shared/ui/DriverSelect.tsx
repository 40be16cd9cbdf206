import type { Driver } from '../api/records';
import { inputClass } from './form';

/** The choice of a task's driver or handler, or none; the value is the account id as text. */
export function DriverSelect({
  name,
  drivers,
  value,
  onChange,
}: {
  name: string;
  drivers: readonly Driver[];
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <select name={name} value={value} onChange={(e) => onChange(e.target.value)} className={inputClass}>
      <option value="">-- Unassigned --</option>
      {drivers.map((d) => (
        <option key={d.id} value={d.id}>
          {d.name} ({d.role})
        </option>
      ))}
    </select>
  );
}
