import { describe, expect, it } from 'vitest';
import { amountInWords, currencyWordsFor, wordsBelowThousand, wordsIndian } from '../../shared/print/amountInWords';

describe('amountInWords', () => {
  it.each([
    [0, 'AED', 'UAE', 'AED Zero Dirhams Only'],
    [1, 'AED', 'UAE', 'AED One Fils Only'],
    [100, 'AED', 'UAE', 'AED One Dirham Only'],
    [101, 'AED', 'UAE', 'AED One Dirham and One Fils Only'],
    [12345, 'AED', 'UAE', 'AED One Hundred Twenty-Three Dirhams and Forty-Five Fils Only'],
    [
      123456789,
      'AED',
      'UAE',
      'AED One Million Two Hundred Thirty-Four Thousand Five Hundred Sixty-Seven Dirhams and Eighty-Nine Fils Only',
    ],
    [
      1234567890,
      '₹',
      'India',
      'INR One Crore Twenty-Three Lakh Forty-Five Thousand Six Hundred Seventy-Eight Rupees and Ninety Paise Only',
    ],
    [100000000, 'INR', '', 'INR Ten Lakh Rupees Only'],
    [-2550, '$', 'United States', 'USD Minus Twenty-Five Dollars and Fifty Cents Only'],
    [150, '£', 'United Kingdom', 'GBP One Pound and Fifty Pence Only'],
    [99, 'KWD', 'Kuwait', 'KWD Ninety-Nine Fils Only'],
    [500, 'CAD', 'Canada', 'CAD Five CAD Only'],
    [500, '', 'Canada', 'Five Units Only'],
    [105, 'USD', 'UAE', 'AED One Dirham and Five Fils Only'],
    [150_000_000_000_000, 'AED', 'UAE', 'AED Fifteen Hundred Billion Dirhams Only'],
    [250, 'Rs.', 'Canada', 'INR Two Rupees and Fifty Paise Only'],
    [-0.4, 'AED', 'UAE', 'AED Zero Dirhams Only'],
    [100.5, 'AED', 'UAE', 'AED One Dirham and One Fils Only'],
    [500, 'eur', 'Germany', 'EUR Five Euros Only'],
    [200, 'SAR', 'Saudi Arabia', 'SAR Two Saudi Riyals Only'],
    [101, 'QAR', 'Qatar', 'QAR One Qatari Riyal and One Dirham Only'],
    [300, 'BHD', 'Bahrain', 'BHD Three Bahraini Dinars Only'],
    [150, 'OMR', 'Oman', 'OMR One Omani Rial and Fifty Baisa Only'],
    [500, ' kr ', 'Norway', ' kr  Five  kr  Only'],
    [300_000_000_000_000, 'AED', 'UAE', 'AED Three Thousand Billion Dirhams Only'],
  ])('%d %s %s', (cents, symbol, region, text) => {
    expect(amountInWords(cents, symbol, region)).toBe(text);
  });

  it('defaults to dirhams and counts below a thousand without "and"', () => {
    expect(amountInWords(12345)).toBe('AED One Hundred Twenty-Three Dirhams and Forty-Five Fils Only');
    expect(currencyWordsFor().prefix).toBe('AED');
    expect(wordsBelowThousand(105)).toBe('One Hundred Five');
    expect(wordsBelowThousand(999)).toBe('Nine Hundred Ninety-Nine');
    expect(wordsBelowThousand(40)).toBe('Forty');
    expect(wordsIndian(12345678)).toBe('One Crore Twenty-Three Lakh Forty-Five Thousand Six Hundred Seventy-Eight');
  });
});
