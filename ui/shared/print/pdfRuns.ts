import bidiFactory from 'bidi-js';
import { fontForChar, type ScriptFont } from './pdfFonts';

/** A piece of one line drawn in one font, its characters in drawing order (left to right). */
export interface TextRun {
  text: string;
  /** Null: the invoice's own font (Helvetica). */
  font: ScriptFont | null;
}

const bidi = bidiFactory();

// Spaces and invisible joiners keep the font of the text around them, so a
// word run stays one piece (and Indic joiners stay with their letters).
const FOLLOWS_NEIGHBOUR = /[\s\u200b-\u200d\u2060]/;

/**
 * One line of text (in typed order) as the runs it is drawn in: `shape`
 * first gives Arabic letters their joined forms, the Unicode bidirectional
 * algorithm then puts the characters in drawing order (a right-to-left name
 * reversed, the numbers inside it kept left to right, mirrored brackets
 * swapped), and the result is cut wherever the font that has the glyphs
 * changes. A font cannot draw another script's letters (a PDF writer leaves
 * them out), so "Name: سارة" is two runs: the label in Helvetica and the
 * name in the Arabic font.
 */
export function textRuns(line: string, shape: (text: string) => string): TextRun[] {
  const text = shape(line);
  const levels = bidi.getEmbeddingLevels(text);
  const chars = [...text].length === text.length ? text.split('') : null;
  // Characters beyond the basic plane (rare in a shop's texts) are left in
  // typed order: the algorithm's indexes count UTF-16 units.
  const ordered = chars ?? [...text];
  if (chars) {
    const mirrored = bidi.getMirroredCharactersMap(text, levels.levels);
    mirrored.forEach((char, index) => {
      ordered[index] = char;
    });
    for (const [start, end] of bidi.getReorderSegments(text, levels)) {
      const flipped = ordered.slice(start, end + 1).reverse();
      ordered.splice(start, flipped.length, ...flipped);
    }
  }
  const runs: TextRun[] = [];
  let pending = ''; // neutral characters before the first run
  for (const char of ordered) {
    const last = runs.at(-1);
    if (FOLLOWS_NEIGHBOUR.test(char)) {
      if (last) last.text += char;
      else pending += char;
      continue;
    }
    const font = fontForChar(char);
    if (last && last.font === font) last.text += char;
    else runs.push({ text: (runs.length === 0 ? pending : '') + char, font });
  }
  if (runs.length === 0 && pending) runs.push({ text: pending, font: null });
  return runs;
}
