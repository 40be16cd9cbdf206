import type { jsPDF } from 'jspdf';
import { bytesToBase64 } from '../helpers/base64';

/**
 * Fonts for texts that Helvetica cannot draw. jsPDF's built-in Helvetica
 * covers WinAnsi (Latin-1 and a few signs); a name in another script would
 * print as garbage, so the invoice embeds Debian's Noto font for that script
 * (copied into the page's assets at build time, fetched on first use). Each
 * line is drawn in runs, each run in the font of its characters
 * (pdfRuns.ts).
 *
 * What jsPDF makes of them: Arabic is joined into its contextual forms by
 * jsPDF's Arabic processing, once and in typed order, then laid right to
 * left by the bidirectional algorithm (pdfRuns.ts), so it reads correctly. jsPDF does no OpenType
 * shaping beyond that: Devanagari, Tamil,
 * Kannada, Malayalam and Telugu print their letters and vowel signs in
 * typed order, without conjuncts and without moving pre-base vowel signs,
 * so they stay legible but are not typeset correctly. Latin, Greek and
 * Cyrillic beyond WinAnsi come out right from Noto Sans.
 */
export interface ScriptFont {
  name: string;
  file: string;
  test: RegExp;
}

export const SCRIPT_FONTS: readonly ScriptFont[] = [
  { name: 'NotoSansArabic', file: 'NotoSansArabic-Regular.ttf', test: /[\u0600-\u06FF\u0750-\u077F\u08A0-\u08FF\uFB50-\uFDFF\uFE70-\uFEFF]/ },
  { name: 'NotoSansDevanagari', file: 'NotoSansDevanagari-Regular.ttf', test: /[\u0900-\u097F\uA8E0-\uA8FF]/ },
  { name: 'NotoSansTamil', file: 'NotoSansTamil-Regular.ttf', test: /[\u0B80-\u0BFF]/ },
  { name: 'NotoSansTelugu', file: 'NotoSansTelugu-Regular.ttf', test: /[\u0C00-\u0C7F]/ },
  { name: 'NotoSansKannada', file: 'NotoSansKannada-Regular.ttf', test: /[\u0C80-\u0CFF]/ },
  { name: 'NotoSansMalayalam', file: 'NotoSansMalayalam-Regular.ttf', test: /[\u0D00-\u0D7F]/ },
];

/** Everything else outside WinAnsi. */
export const FALLBACK_FONT: ScriptFont = { name: 'NotoSans', file: 'NotoSans-Regular.ttf', test: /[^]/ };

// WinAnsi: Latin-1 plus the signs cp1252 places in 0x80–0x9F.
const WIN_ANSI = /^[\u0000-\u00FF\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178]*$/;

const fontCache = new Map<string, ScriptFont | null>();

/** The font a character needs, or null when Helvetica draws it. */
export function fontForChar(char: string): ScriptFont | null {
  let font = fontCache.get(char);
  if (font === undefined) {
    font = WIN_ANSI.test(char) ? null : (SCRIPT_FONTS.find((f) => f.test.test(char)) ?? FALLBACK_FONT);
    fontCache.set(char, font);
  }
  return font;
}

/** The fonts besides Helvetica that a text needs, each once. */
export function fontsForText(text: string): ScriptFont[] {
  const fonts = new Set<ScriptFont>();
  for (const char of text) {
    const font = fontForChar(char);
    if (font) fonts.add(font);
  }
  return [...fonts];
}

/** Reads a font file by its name. */
export type FontLoader = (file: string) => Promise<Uint8Array>;

/** Where the page's build put the fonts. */
export const FONT_FOLDER = './assets/fonts/';

/**
 * Registers with `doc` the fonts that `texts` need. A font that cannot be
 * loaded is skipped: its texts then print in Helvetica, as before.
 */
export async function embedFontsFor(doc: jsPDF, texts: readonly string[], load: FontLoader = defaultLoad): Promise<Set<string>> {
  const needed = new Map<string, ScriptFont>();
  for (const text of texts) for (const font of fontsForText(text)) needed.set(font.name, font);
  const embedded = new Set<string>();
  for (const font of needed.values()) {
    try {
      const bytes = await load(font.file);
      doc.addFileToVFS(font.file, bytesToBase64(bytes));
      doc.addFont(font.file, font.name, 'normal');
      embedded.add(font.name);
    } catch (error) {
      console.warn(`Font ${font.file} not embedded:`, error);
    }
  }
  return embedded;
}

async function defaultLoad(file: string): Promise<Uint8Array> {
  const response = await fetch(FONT_FOLDER + file);
  if (!response.ok) throw new Error(`${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}
