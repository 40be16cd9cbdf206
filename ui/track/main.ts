// The public order-tracking page: it decodes the order copy that a receipt's
// QR code carries and shows it. It fetches nothing; every decoded value is
// written as text, never as markup.
import '@fontsource/outfit/latin-600.css';
import '@fontsource/outfit/latin-700.css';
import '@fontsource/plus-jakarta-sans/latin-400.css';
import '@fontsource/plus-jakarta-sans/latin-600.css';
import './track.css';
import { amount, decodeTrackingPayload, trackingView } from './decode';

function byId(id: string): HTMLElement {
  return document.getElementById(id)!;
}

function setText(id: string, value: string) {
  byId(id).textContent = value;
}

function cell(textValue: string, className?: string): HTMLTableCellElement {
  const td = document.createElement('td');
  td.textContent = textValue;
  if (className) td.className = className;
  return td;
}

function show() {
  const payload = decodeTrackingPayload(new URLSearchParams(window.location.search).get('d'));
  byId('loading').hidden = true;
  if (!payload) {
    byId('error').hidden = false;
    return;
  }
  const view = trackingView(payload);
  const money = (cents: number) => `${view.currency} ${amount(cents)}`;
  setText('order-number', view.orderNumber);
  setText('order-date', view.orderDate);
  setText('delivery', view.delivery);
  setText('customer', view.customer);
  const body = byId('items');
  for (const row of view.rows) {
    const tr = document.createElement('tr');
    const name = cell(row.name);
    const service = document.createElement('small');
    service.textContent = row.service;
    name.append(document.createElement('br'), service);
    tr.append(name, cell(String(row.qty), 'num'), cell(amount(row.rateCents), 'num'), cell(amount(row.totalCents), 'num'));
    body.append(tr);
  }
  setText('subtotal', money(view.subtotalCents));
  setText('grand', money(view.grandTotalCents));
  setText('paid', money(view.paidCents));
  setText('due', money(view.dueCents));
  if (view.fullyPaid) {
    byId('due-row').classList.add('settled');
    setText('due-label', 'Fully Paid');
  }
  setText('phase', view.phase);
  byId('timeline')
    .querySelectorAll('li')
    .forEach((li, index) => {
      const step = index + 1;
      if (step < view.step) li.classList.add('completed');
      else if (step === view.step) li.classList.add('active');
    });
  byId('bar').style.width = `${view.barPercent}%`;
  byId('content').hidden = false;
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
else show();
