import { describe, expect, it, vi } from 'vitest';
import { QrCode } from '../../shared/print/QrCode';
import { mount } from './screenHarness';

describe('QrCode', () => {
  it('draws text a code can hold, and draws nothing (without throwing) for text none can', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const cases: [string, boolean][] = [
      ['https://track.example/t#ORD-000001', true],
      ['x'.repeat(5000), false],
    ];
    for (const [text, drawn] of cases) {
      const form = await mount(<QrCode text={text} size={96} testId="qr" />, () => null);
      await form.settle();
      const img = form.container.querySelector<HTMLImageElement>('[data-testid="qr"]');
      expect(img !== null).toBe(drawn);
      if (img) expect(img.src.startsWith('data:image/svg+xml')).toBe(true);
      form.unmount();
    }
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });
});
