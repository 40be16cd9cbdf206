import { statusForPeople } from '../shared/print/invoiceData';
import { paymentColour, priorityColour, statusColour } from './orderLogic';

export function Badge({ text, colour, testId }: { text: string; colour: string; testId?: string }) {
  return (
    <span data-testid={testId} className={`inline-block rounded-full px-2 py-0.5 text-[10px] font-bold tracking-wide whitespace-nowrap ${colour}`}>
      {text}
    </span>
  );
}

export const StatusBadge = ({ status }: { status: string }) => <Badge text={status} colour={statusColour(status)} testId="status-badge" />;

export const PaymentBadge = ({ status }: { status: string }) => (
  <Badge text={statusForPeople(status)} colour={paymentColour(status)} testId="payment-badge" />
);

export const PriorityBadge = ({ priority }: { priority: string }) => <Badge text={priority} colour={priorityColour(priority)} />;
