import { existsSync, readFileSync } from 'node:fs';
import { jsPDF } from 'jspdf';
import { describe, expect, it } from 'vitest';
import { embedFontsFor, fontsForText } from '../../shared/print/pdfFonts';

const NOTO = '/usr/share/fonts/truetype/noto/';

describe('invoice fonts', () => {
  it.each([
    ['Aisha Khan', []],
    ['Zoë Müller — 12,50 €', []],
    ['عائشة خان', ['NotoSansArabic']],
    ['Ravi धुलाई', ['NotoSansDevanagari']],
    ['வேட்டி', ['NotoSansTamil']],
    ['ಕನ್ನಡ', ['NotoSansKannada']],
    ['മലയാളം', ['NotoSansMalayalam']],
    ['తెలుగు', ['NotoSansTelugu']],
    ['Łukasz', ['NotoSans']],
    ['₹ 100', ['NotoSans']],
    ['Blazer سارة, Veshti வேட்டி', ['NotoSansArabic', 'NotoSansTamil']],
  ])('%s needs %j besides Helvetica', (text, fonts) => {
    expect(fontsForText(text).map((f) => f.name)).toEqual(fonts);
  });

  it.runIf(existsSync(`${NOTO}NotoSansArabic-Regular.ttf`))('embeds only the fonts the texts need, and skips one that fails to load', async () => {
    const doc = new jsPDF({ unit: 'pt', format: 'a4' });
    const load = async (file: string) => {
      if (file.includes('Tamil')) throw new Error('missing');
      return new Uint8Array(readFileSync(NOTO + file));
    };
    const embedded = await embedFontsFor(doc, ['Aisha', 'عائشة', 'வேட்டி', 'Shirt'], load);
    expect([...embedded]).toEqual(['NotoSansArabic']);
    doc.setFont('NotoSansArabic', 'normal');
    doc.text('عائشة', 40, 40);
    expect(doc.output()).toContain('/BaseFont /NotoSansArabic');
  });
});
