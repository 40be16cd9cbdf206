import { isInsideShell } from '../shared/api/bridge';
import { callCommand } from '../shared/api/callCommand';
import { saveFileDialog } from '../shared/api/shellDialogs';
import { downloadUrl } from '../shared/helpers/downloadText';

const SIZE = 300;
const MARGIN = 20;

function loaded(image: HTMLImageElement): Promise<void> {
  if (image.complete && image.naturalWidth > 0) return Promise.resolve();
  return new Promise((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error('The QR picture did not load'));
  });
}

/** The QR picture on a 300 × 300 white square with a 20 px border, as a PNG data URL. */
export async function qrPngDataUrl(picture: HTMLImageElement): Promise<string> {
  await loaded(picture);
  const canvas = document.createElement('canvas');
  canvas.width = SIZE;
  canvas.height = SIZE;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('No canvas to draw the QR picture on');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, SIZE, SIZE);
  context.drawImage(picture, MARGIN, MARGIN, SIZE - 2 * MARGIN, SIZE - 2 * MARGIN);
  return canvas.toDataURL('image/png');
}

/**
 * Saves the order's QR picture as "<number>-QR.png": the shell's save dialog
 * and `write_binary_file`, or a browser download outside the shell or when
 * either fails. A cancelled dialog ends quietly; drawing errors are logged.
 */
export async function saveQrPng(picture: HTMLImageElement | null, orderNumber: string): Promise<void> {
  if (!picture) return;
  let dataUrl: string;
  try {
    dataUrl = await qrPngDataUrl(picture);
  } catch (error) {
    console.error('Failed to draw the QR picture:', error);
    return;
  }
  const fileName = `${orderNumber}-QR.png`;
  if (isInsideShell()) {
    try {
      const path = await saveFileDialog({ defaultPath: fileName, filters: [{ name: 'PNG Images', extensions: ['png'] }] });
      if (!path) return;
      await callCommand('write_binary_file', { path, base64Data: dataUrl });
      alert('QR Code saved successfully!');
      return;
    } catch (error) {
      console.warn('Saving the QR picture through the shell failed; downloading it instead:', error);
    }
  }
  downloadUrl(fileName, dataUrl);
}
