import { errorText } from '../api/errorText';

export const NOT_UTF8_ADVICE =
  'The file is not UTF-8 text (spreadsheets often save Windows/ANSI). Save it again as "CSV UTF-8 (Comma delimited)" and choose it once more.';

/** The text of a CSV file that could not be read: what to do first when its encoding is the cause. */
export function csvReadFailure(error: unknown): string {
  const text = errorText(error);
  return /UTF-8/i.test(text) ? `${NOT_UTF8_ADVICE} (${text})` : text;
}

const SEPARATORS: [string, string][] = [
  [';', 'semicolons'],
  ['\t', 'tabs'],
];

/**
 * What to tell a person about a CSV text the import cannot take as it is: a
 * header separated by semicolons or tabs instead of commas (spreadsheets in
 * many regions save so), or characters lost to another encoding; null when
 * it looks right.
 */
export function csvTextAdvice(csv: string): string | null {
  const header = csv.split(/\r?\n/, 1)[0] ?? '';
  const other = SEPARATORS.find(([separator]) => !header.includes(',') && header.includes(separator));
  if (other) {
    return `The file separates its columns with ${other[1]}, not commas. Save it as "CSV UTF-8 (Comma delimited)" and choose it again, or replace the ${other[1]} with commas.`;
  }
  return csv.includes('\uFFFD') ? NOT_UTF8_ADVICE : null;
}
