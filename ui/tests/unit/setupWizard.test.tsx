import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SetupWizard } from '../../setup/SetupWizard';
import { useCompanyStore } from '../../shared/stores/useCompanyStore';
import { mountPoint, removeMountPoint } from './mountPoint';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const invoke = vi.fn();
let root: Root;
let container: HTMLDivElement;

beforeEach(() => {
  invoke.mockReset().mockImplementation(async (cmd: string) => (cmd === 'get_settings' ? {} : null));
  window.__QS_BRIDGE__ = { invoke };
  ({ container, root } = mountPoint());
  act(() => root.render(<SetupWizard />));
});

afterEach(() => {
  removeMountPoint({ container, root });
  delete window.__QS_BRIDGE__;
});

function setValue(name: string, value: string) {
  const input = container.querySelector<HTMLInputElement | HTMLSelectElement>(`[name="${name}"]`)!;
  const proto = input instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(input, value);
    input.dispatchEvent(new Event(input instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
  });
}

async function submit() {
  await act(async () => container.querySelector<HTMLFormElement>('form')!.requestSubmit());
}

const banner = () => container.querySelector('[role="alert"]')?.textContent ?? '';

describe('SetupWizard tax rate', () => {
  it('is not checked while its field is hidden, and the preset rate is stored', async () => {
    setValue('region', 'UAE');
    setValue('companyName', 'Sparkle');
    setValue('taxRate', '');
    act(() => container.querySelector<HTMLInputElement>('[name="taxEnabled"]')!.click());
    expect(container.querySelector('[name="taxRate"]')).toBeNull();
    await submit();
    expect(banner()).toBe('');
    expect(container.querySelector('[name="adminName"]')).not.toBeNull();

    setValue('password', 'secret1');
    setValue('confirmPassword', 'secret1');
    await submit();
    expect(banner()).toBe('');
    const setup = invoke.mock.calls.find(([cmd]) => cmd === 'complete_setup');
    expect(setup?.[1].settings).toMatchObject({ tax_enabled: 'false', tax_rate: '500' });
  });

  it('is checked while its field is shown', async () => {
    setValue('region', 'UAE');
    setValue('companyName', 'Sparkle');
    setValue('taxRate', '');
    await submit();
    expect(banner()).toContain('Tax rate');
    expect(container.querySelector('[name="adminName"]')).toBeNull();
  });
});

describe('SetupWizard step 1', () => {
  it.each([
    ['no region', [['companyName', 'Sparkle']], 'COUNTRY / OPERATING REGION * is required'],
    ['the empty region chosen again', [['region', 'UAE'], ['region', ''], ['companyName', 'Sparkle']], 'COUNTRY / OPERATING REGION * is required'],
    ['a blank company name', [['region', 'UAE'], ['companyName', '   ']], 'COMPANY NAME * is required'],
  ])('names the missing field in words with %s, never showing a list placeholder as the error', async (_what, values, message) => {
    for (const [name, value] of values) setValue(name, value);
    await submit();
    expect(banner()).toBe(message);
    expect(container.querySelector('[name="adminName"]')).toBeNull();
  });
});

describe('SetupWizard on a shop set up before', () => {
  afterEach(() => useCompanyStore.setState({ setUpBefore: false }));

  it('says nobody can sign in as administrator and that the shop keeps its records', () => {
    const notice = () => container.querySelector('[data-testid="no-administrator"]');
    expect(notice()).toBeNull();
    act(() => useCompanyStore.setState({ setUpBefore: true }));
    expect(notice()?.textContent).toBe(
      "Nobody can sign in as this shop's administrator. Set up the company and the administrator again here: the shop's orders, customers and records stay as they are.",
    );
  });
});
