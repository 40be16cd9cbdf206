import { afterEach, describe, expect, it, vi } from 'vitest';
import { openExternalUrl } from '../../shared/helpers/openExternalUrl';
import { toPngDataUrl } from '../../shared/helpers/toPngDataUrl';

afterEach(() => {
  delete window.__QS_BRIDGE__;
  vi.restoreAllMocks();
});

describe('toPngDataUrl', () => {
  it.each([
    ['', ''],
    [undefined, ''],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['data:image/jpeg;base64,BBBB', 'data:image/jpeg;base64,BBBB'],
    ['data:image/jpg;base64,CCCC', 'data:image/jpg;base64,CCCC'],
  ])('%j passes unchanged', async (source, expected) => {
    await expect(toPngDataUrl(source)).resolves.toBe(expected);
  });
});

describe('openExternalUrl', () => {
  it('hands the address to the shell and opens nothing in the page', async () => {
    const send = vi.fn().mockResolvedValue(null);
    window.__QS_BRIDGE__ = { invoke: vi.fn(), send };
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternalUrl('https://wa.me/123');
    expect(send).toHaveBeenCalledWith('shell.open_url', { url: 'https://wa.me/123' });
    expect(open).not.toHaveBeenCalled();
  });

  it('falls back to a new browsing context when the shell refuses', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    window.__QS_BRIDGE__ = { invoke: vi.fn(), send: vi.fn().mockRejectedValue('refused') };
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await expect(openExternalUrl('https://example.com')).resolves.toBeUndefined();
    expect(open).toHaveBeenCalledWith('https://example.com', '_blank');
  });
});
