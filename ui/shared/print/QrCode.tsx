import QRCode from 'qrcode';
import { useEffect, useState } from 'react';

/**
 * A QR code of `text` at level M as a vector picture, `size` px square.
 * Text that no QR code can hold draws nothing, so a form never breaks on it.
 */
export function QrCode({ text, size, margin = 0, testId }: { text: string; size: number; margin?: number; testId?: string }) {
  const [svg, setSvg] = useState('');
  useEffect(() => {
    let live = true;
    QRCode.toString(text, { type: 'svg', errorCorrectionLevel: 'M', margin })
      .then((markup) => live && setSvg(markup))
      .catch((error: unknown) => {
        console.warn('QR code not drawn:', error);
        if (live) setSvg('');
      });
    return () => {
      live = false;
    };
  }, [text, margin]);
  if (!svg) return null;
  return (
    <img
      data-testid={testId}
      data-qr-text={text}
      src={`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`}
      width={size}
      height={size}
      alt=""
      style={{ width: size, height: size, display: 'block', margin: '0 auto' }}
    />
  );
}
