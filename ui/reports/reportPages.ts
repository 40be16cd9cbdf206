import { callCommand } from '../shared/api/callCommand';
import type { ReportRange } from '../shared/api/commands';
import type { CollectionsReportPage, LogisticsReportPage, OrdersReportPage, SalesReportPage } from '../shared/api/records';
import type { ReportId } from './reportCards';

/** The reports whose answer is a row per order, payment or task: the screen reads them a page at a time. */
export type PagedReportId = Extract<ReportId, 'sales' | 'collections' | 'orders' | 'logistics'>;

/** One page of a paged report: some rows, how many the filters find, and the sums its footer shows. */
export type ReportPage = SalesReportPage | CollectionsReportPage | OrdersReportPage | LogisticsReportPage;

export function isPagedReport(id: ReportId): id is PagedReportId {
  return id === 'sales' || id === 'collections' || id === 'orders' || id === 'logistics';
}

/** `limit` rows from `offset` on of the report under `range` (and the orders report's `status`). */
export function fetchReportPage(
  id: PagedReportId,
  range: ReportRange,
  status: string,
  limit: number,
  offset: number,
): Promise<ReportPage> {
  const window = { ...range, limit, offset };
  switch (id) {
    case 'sales':
      return callCommand('get_report_sales_page', window);
    case 'collections':
      return callCommand('get_report_collections_page', window);
    case 'orders':
      return callCommand('get_report_orders_page', { ...window, status });
    case 'logistics':
      return callCommand('get_report_logistics_page', window);
  }
}
