import { readFileAsDataUrl } from '../shared/helpers/readFileAsDataUrl';

const BOX = 128;
const JPEG_QUALITY = 0.75;

/** The size a picture is drawn at to fit a 128 × 128 box; smaller pictures keep theirs. */
export function fittedSize(width: number, height: number): { width: number; height: number } {
  if (width > height && width > BOX) return { width: BOX, height: Math.round((height * BOX) / width) };
  if (height >= width && height > BOX) return { width: Math.round((width * BOX) / height), height: BOX };
  return { width, height };
}

/**
 * A chosen picture as a JPEG data URL fitted into 128 × 128. A picture that
 * cannot be decoded, or a page without a drawing context, keeps the file's
 * own data URL.
 */
export async function resizeImageToDataUrl(file: Blob): Promise<string> {
  const original = await readFileAsDataUrl(file);
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => {
      const size = fittedSize(image.naturalWidth, image.naturalHeight);
      const canvas = document.createElement('canvas');
      canvas.width = size.width;
      canvas.height = size.height;
      const context = canvas.getContext('2d');
      if (!context) {
        resolve(original);
        return;
      }
      context.drawImage(image, 0, 0, size.width, size.height);
      resolve(canvas.toDataURL('image/jpeg', JPEG_QUALITY));
    };
    image.onerror = () => resolve(original);
    image.src = original;
  });
}
