import { getDocument, GlobalWorkerOptions, TextLayer } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';

GlobalWorkerOptions.workerSrc = workerUrl;

// pdf.js reads a page's text with `for await` over a ReadableStream, which
// WebKitGTK's streams do not offer yet.
type IterableStream = ReadableStream & { [Symbol.asyncIterator]?: () => AsyncIterator<unknown> };
const streamPrototype = ReadableStream.prototype as IterableStream;
if (!streamPrototype[Symbol.asyncIterator]) {
  streamPrototype[Symbol.asyncIterator] = async function* (this: ReadableStream) {
    const reader = this.getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) return;
        yield value;
      }
    } finally {
      reader.releaseLock();
    }
  };
}

// CSS pixels per PDF point.
const CSS_PX_PER_PT = 96 / 72;

export interface RenderedPage {
  /** The page drawn at `scale` × its CSS size, for the screen and the printed sheet. */
  canvas: HTMLCanvasElement;
  /** The page's text laid over it at its printed size (CSS px = 1/96 in). */
  textLayer: HTMLDivElement;
  widthPx: number;
  heightPx: number;
}

/**
 * Draws every page of a PDF with pdf.js: WebKitGTK shows no PDF inside the
 * page, so the preview draws it itself. The text layer keeps the printed
 * sheets' words as text.
 */
export async function renderPdfPages(bytes: Uint8Array, scale = 2): Promise<RenderedPage[]> {
  const pdf = await getDocument({ data: bytes.slice(), isEvalSupported: false }).promise;
  const pages: RenderedPage[] = [];
  try {
    for (let n = 1; n <= pdf.numPages; n++) {
      const page = await pdf.getPage(n);
      const cssViewport = page.getViewport({ scale: CSS_PX_PER_PT });
      const viewport = page.getViewport({ scale: CSS_PX_PER_PT * scale });
      const canvas = document.createElement('canvas');
      canvas.width = Math.ceil(viewport.width);
      canvas.height = Math.ceil(viewport.height);
      await page.render({ canvas, canvasContext: canvas.getContext('2d')!, viewport }).promise;
      const textLayer = document.createElement('div');
      textLayer.className = 'textLayer';
      textLayer.style.setProperty('--total-scale-factor', String(cssViewport.scale));
      await new TextLayer({ textContentSource: await page.getTextContent(), container: textLayer, viewport: cssViewport }).render();
      pages.push({ canvas, textLayer, widthPx: cssViewport.width, heightPx: cssViewport.height });
    }
  } finally {
    void pdf.destroy();
  }
  return pages;
}
