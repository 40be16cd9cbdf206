import { describe, expect, it } from 'vitest';
import { SCREENS, screenAllowed, type ScreenEntry } from '../../app/screens';
import { driverAccounts } from '../../logistics/scheduleLogic';
import { visibleCards } from '../../reports/reportCards';
import type { User } from '../../shared/api/records';
import { isAdminRole, roleNamed } from '../../shared/helpers/roles';

// Every place of the page that decides a role reads a spelling as the native
// side does: a case or space variant of a role's name is that role; a letter
// beyond ASCII never folds into one.
describe('roles', () => {
  const spellings: [string | undefined, string | null][] = [
    ['ADMIN', 'ADMIN'],
    ['admin', 'ADMIN'],
    ['Admin', 'ADMIN'],
    [' admin ', 'ADMIN'],
    ['\tADMIN', 'ADMIN'],
    ['manager', 'MANAGER'],
    ['Cashier ', 'CASHIER'],
    ['driver', 'DRIVER'],
    ['adm\u0131n', null], // dotless i
    ['ADM\u0130N', null], // dotted capital I
    ['\uff21DMIN', null], // full-width A
    ['ADMINS', null],
    ['AD MIN', null],
    ['\u00a0ADMIN', null], // no-break space
    ['', null],
    [undefined, null],
  ];
  const gated: ScreenEntry = { ...SCREENS[0], roles: ['ADMIN'] };

  it.each(spellings)('reads %j as %s everywhere', (spelling, role) => {
    const admin = role === 'ADMIN';
    expect(roleNamed(spelling)).toBe(role);
    expect(isAdminRole(spelling)).toBe(admin);
    expect(visibleCards(spelling)).toHaveLength(admin ? 10 : 8);
    expect(screenAllowed(gated, spelling)).toBe(admin);
    const drivers = driverAccounts([{ id: 1, role: spelling ?? '' } as User, { id: 2, role: 'DRIVER' } as User]);
    expect(drivers.map((u) => u.id)).toEqual(role === 'DRIVER' ? [1, 2] : [2]);
  });
});
