import type { OrderCreated } from '../api/records';

/** The browser session key under which the orders screen finds the last save's banner. */
export const ORDER_SUCCESS_BANNER_KEY = 'order_success_banner';

export function successBanner(result: OrderCreated): string {
  const note = result.preview_matched ? '' : ' (Note: actual total differs from preview)';
  return `Order ${result.order_number} created successfully — ${result.payment_status}${note}`;
}
