import { bytesToBase64 } from '../helpers/base64';
import { useTrackingSiteStore } from '../stores/useTrackingSiteStore';
import type { InvoiceData } from './invoiceData';

/** The order's copy that the tracking address carries: one-letter keys, in this order. */
export interface TrackingPayload {
  n: string;
  d: string;
  e: string;
  c: string;
  m: string;
  s: string;
  g: number;
  p: number;
  u: string;
  i: { n: string; s: string; q: number; p: number }[];
}

/** The most bytes a QR code holds at error correction level M (version 40, byte mode). */
export const QR_CAPACITY_BYTES = 2331;

export function buildTrackingPayload(data: InvoiceData): TrackingPayload {
  return {
    n: data.orderNumber,
    d: data.orderDate,
    e: data.expectedDelivery || '',
    c: data.customerName,
    m: data.customerMobile || '',
    s: data.paymentStatus || '',
    g: data.grandTotalCents,
    p: data.amountPaidCents,
    u: data.company.currencySymbol || '₹',
    i: data.items.map((item) => ({ n: item.itemName, s: item.serviceName, q: item.qty, p: item.unitPriceCents })),
  };
}

/** The text's UTF-8 bytes in URL-safe Base64 without padding (RFC 4648 §5). */
export function encodeBase64Url(text: string): string {
  const bytes = new TextEncoder().encode(text);
  return bytesToBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/**
 * The order's tracking address: the tracking site + "/track?d=" + the
 * payload. An order too large for a QR code loses its trailing item entries
 * until the address fits, so the receipt and the label always get a code.
 * `base` defaults to the installation's tracking site.
 */
export function buildTrackingUrl(data: InvoiceData, base: string = useTrackingSiteStore.getState().baseUrl): string {
  const payload = buildTrackingPayload(data);
  const address = (p: TrackingPayload) => `${base}/track?d=${encodeBase64Url(JSON.stringify(p))}`;
  let url = address(payload);
  if (url.length <= QR_CAPACITY_BYTES) return url;
  // Each dropped entry shortens the address; search the longest prefix that fits.
  let low = 0;
  let high = payload.i.length - 1;
  let best = address({ ...payload, i: [] });
  while (low <= high) {
    const keep = Math.floor((low + high) / 2);
    url = address({ ...payload, i: payload.i.slice(0, keep) });
    if (url.length <= QR_CAPACITY_BYTES) {
      best = url;
      low = keep + 1;
    } else {
      high = keep - 1;
    }
  }
  return best;
}

/** The tracking site as printed under the receipt's code: host and "/track", without the scheme. */
export function trackingSiteForPrint(base: string = useTrackingSiteStore.getState().baseUrl): string {
  return `${base.replace(/^[a-z]+:\/\//i, '')}/track`;
}
