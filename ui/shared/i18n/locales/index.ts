import en from './en';
import ta from './ta';
import hi from './hi';
import ar from './ar';
import ml from './ml';
import kn from './kn';
import te from './te';
import mr from './mr';

/** The text table of each language code. Every table holds a subset of the English keys. */
const TRANSLATIONS: Record<string, Record<string, string>> = {
  en,
  ta,
  hi,
  ar,
  ml,
  kn,
  te,
  mr,
};

export default TRANSLATIONS;
