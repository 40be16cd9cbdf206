const KEPT_AS_IS = ['data:image/png', 'data:image/jpeg', 'data:image/jpg'];
const FALLBACK_SIZE = 200;

/**
 * Turns a picture (data URI or URL) into a PNG data URI, for places such as
 * the PDF invoice that take only PNG or JPEG. Never rejects: a picture that
 * cannot be converted comes back as it was given.
 */
export function toPngDataUrl(source: string | null | undefined): Promise<string> {
  if (!source) return Promise.resolve('');
  if (KEPT_AS_IS.some((prefix) => source.startsWith(prefix))) return Promise.resolve(source);
  return new Promise((resolve) => {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = () => {
      try {
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth || image.width || FALLBACK_SIZE;
        canvas.height = image.naturalHeight || image.height || FALLBACK_SIZE;
        const context = canvas.getContext('2d');
        if (!context) {
          resolve(source);
          return;
        }
        context.drawImage(image, 0, 0);
        resolve(canvas.toDataURL('image/png'));
      } catch (error) {
        console.error('Failed to convert image to PNG for PDF:', error);
        resolve(source);
      }
    };
    image.onerror = (error) => {
      console.error('Failed to convert image to PNG for PDF:', error);
      resolve(source);
    };
    image.src = source;
  });
}
