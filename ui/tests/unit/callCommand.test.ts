import { afterEach, describe, expect, it, vi } from 'vitest';
import { callCommand, NOT_IN_SHELL_TEXT } from '../../shared/api/callCommand';

afterEach(() => {
  delete window.__QS_BRIDGE__;
});

describe('callCommand local route', () => {
  it('invokes the bridge with an empty object when no args are given', async () => {
    const invoke = vi.fn().mockResolvedValue('1.0.0');
    window.__QS_BRIDGE__ = { invoke };
    await expect(callCommand('get_app_version')).resolves.toBe('1.0.0');
    expect(invoke).toHaveBeenCalledWith('get_app_version', {});
  });

  it('rejects outside the shell', async () => {
    await expect(callCommand('get_app_version')).rejects.toBe(NOT_IN_SHELL_TEXT);
  });
});
