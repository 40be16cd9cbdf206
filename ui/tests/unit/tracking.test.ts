import { describe, expect, it } from 'vitest';
import type { InvoiceData } from '../../shared/print/invoiceData';
import { buildTrackingPayload, buildTrackingUrl, encodeBase64Url, QR_CAPACITY_BYTES, trackingSiteForPrint } from '../../shared/print/tracking';
import { decodeTrackingPayload, trackingView } from '../../track/decode';

const BASE = 'https://track.shop.example';

function invoice(over: Partial<InvoiceData> = {}): InvoiceData {
  return {
    orderNumber: 'ORD-000042',
    orderDate: '2026-03-14',
    expectedDelivery: 'N/A',
    customerName: 'Aisha Khan',
    customerCode: 'CUST-000007',
    customerMobile: '+971501234567',
    items: [
      { id: 1, itemName: 'Shirt', serviceName: 'Wash & Iron', qty: 2, unitPriceCents: 1250 },
      { id: 2, itemName: 'Abaya', serviceName: 'Dry Clean', qty: 1, unitPriceCents: 3000 },
    ],
    subtotalCents: 5500,
    surchargeCents: 0,
    discountCents: 0,
    deliveryChargeCents: 0,
    taxCents: 275,
    grandTotalCents: 5775,
    amountPaidCents: 2000,
    paymentStatus: 'PARTIALLY_PAID',
    paymentMethod: 'CASH',
    company: { name: 'Shop', address: '', phone: '', currencySymbol: 'AED' },
    ...over,
  };
}

function decodeUrl(url: string) {
  return decodeTrackingPayload(new URL(url).searchParams.get('d'));
}

describe('tracking payload', () => {
  it('has the one-letter keys in order, without a breakdown, company or id', () => {
    const payload = buildTrackingPayload(invoice());
    expect(JSON.stringify(payload)).toBe(
      '{"n":"ORD-000042","d":"2026-03-14","e":"N/A","c":"Aisha Khan","m":"+971501234567","s":"PARTIALLY_PAID",' +
        '"g":5775,"p":2000,"u":"AED","i":[{"n":"Shirt","s":"Wash & Iron","q":2,"p":1250},{"n":"Abaya","s":"Dry Clean","q":1,"p":3000}]}',
    );
  });

  it.each([
    ['', '', '₹', ''],
    ['PAID', '$', '$', 'PAID'],
  ])('status %j and symbol %j give s %j… u %j', (status, symbol, u, s) => {
    const payload = buildTrackingPayload(invoice({ paymentStatus: status, company: { name: '', address: '', phone: '', currencySymbol: symbol } }));
    expect(payload.u).toBe(u);
    expect(payload.s).toBe(s);
  });

  it.each([
    ['', ''],
    ['a', 'YQ'],
    ['ab', 'YWI'],
    ['abc', 'YWJj'],
    ['\u00fb\u00ff', 'w7vDvw'],
    ['>>>???', 'Pj4-Pz8_'],
    ['مرحبا', '2YXYsdit2KjYpw'],
  ])('encodeBase64Url(%j) = %j', (text, encoded) => {
    expect(encodeBase64Url(text)).toBe(encoded);
  });

  it('builds the address on the tracking site, and it round-trips scripts other than Latin', () => {
    const data = invoice({ customerName: 'عائشة خان', items: [{ itemName: 'வேட்டி', serviceName: 'धुलाई', qty: 3, unitPriceCents: 700 }] });
    const url = buildTrackingUrl(data, BASE);
    expect(url.startsWith(`${BASE}/track?d=`)).toBe(true);
    expect(url.slice(url.indexOf('d=') + 2)).not.toMatch(/[+/=]/);
    expect(decodeUrl(url)).toEqual(buildTrackingPayload(data));
    expect(trackingSiteForPrint(BASE)).toBe('track.shop.example/track');
  });

  it('drops trailing items until the address fits a QR code', () => {
    const items = Array.from({ length: 200 }, (_, i) => ({ itemName: `Garment number ${i}`, serviceName: 'Dry Clean', qty: 1, unitPriceCents: 100 + i }));
    const url = buildTrackingUrl(invoice({ items }), BASE);
    expect(url.length).toBeLessThanOrEqual(QR_CAPACITY_BYTES);
    const kept = (decodeUrl(url)!.i as unknown[]).length;
    expect(kept).toBeGreaterThan(10);
    expect(kept).toBeLessThan(200);
    expect(decodeUrl(url)!.i).toEqual(buildTrackingPayload(invoice({ items: items.slice(0, kept) })).i);
    // One more entry would not fit.
    const longer = `${BASE}/track?d=${encodeBase64Url(JSON.stringify(buildTrackingPayload(invoice({ items: items.slice(0, kept + 1) }))))}`;
    expect(longer.length).toBeGreaterThan(QR_CAPACITY_BYTES);
  });
});

describe('tracking page view', () => {
  it.each([
    ['unpaid', { s: 'UNPAID', g: 5000, p: 0 }, 'Order Received', 1, 0, false],
    ['absent status', { g: 5000 }, 'Order Received', 1, 0, false],
    ['paid', { s: 'PAID', g: 5000, p: 1000 }, 'Processing & Cleaning', 2, 33, false],
    ['part paid', { s: 'PARTIALLY_PAID', g: 5000, p: 1000 }, 'Processing', 2, 33, false],
    ['other status', { s: 'WHATEVER', g: 5000, p: 0 }, 'Order Registered', 1, 0, false],
    ['nothing due', { s: 'UNPAID', g: 5000, p: 5000 }, 'Laundry Ready for Collection', 3, 66, true],
    ['overpaid', { s: 'PAID', g: 5000, p: 6000 }, 'Laundry Ready for Collection', 3, 66, true],
  ])('%s', (_name, payload, phase, step, bar, fullyPaid) => {
    const view = trackingView(payload);
    expect([view.phase, view.step, view.barPercent, view.fullyPaid]).toEqual([phase, step, bar, fullyPaid]);
  });

  it('falls back per key, and takes the subtotal when the grand total is 0', () => {
    const view = trackingView({ g: 0, i: [{ n: 'Shirt', s: 'Iron', q: 3, p: 250 }, 'junk'] });
    expect(view.orderNumber).toBe('N/A');
    expect(view.customer).toBe('Walk-in Customer');
    expect(view.currency).toBe('₹');
    expect(view.subtotalCents).toBe(750);
    expect(view.grandTotalCents).toBe(750);
    expect(view.dueCents).toBe(750);
    expect(trackingView({ g: 5000, p: 6000 }).dueCents).toBe(-1000);
  });

  it.each([[null], [''], ['%%%'], ['YQ'], ['W1td'], ['_-8'], ['a'], ['eyJuIjoiT1JELTEi']])('refuses %j', (d) => {
    expect(decodeTrackingPayload(d)).toBeNull();
  });

  it('accepts missing and present padding', () => {
    expect(decodeTrackingPayload('eyJuIjoiMSJ9')).toEqual({ n: '1' });
    expect(decodeTrackingPayload('eyJuIjoiMSJ9'.replace(/=+$/, '') + '')).toEqual({ n: '1' });
    expect(decodeTrackingPayload('eyJuIjoiMTIifQ')).toEqual({ n: '12' });
    expect(decodeTrackingPayload('eyJuIjoiMTIifQ==')).toEqual({ n: '12' });
  });
});
