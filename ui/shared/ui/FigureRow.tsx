import type { ReactNode } from 'react';

/**
 * One label and figure of a list of totals. Each is isolated, so that in a
 * right-to-left page "+AED 5.00", "Tax (5.0%)" and "Customer:" keep their
 * own order.
 */
export function FigureRow({
  label,
  value,
  testId,
  className = '',
  labelClassName,
  valueClassName,
}: {
  label: ReactNode;
  value: ReactNode;
  testId?: string;
  className?: string;
  labelClassName?: string;
  valueClassName?: string;
}) {
  return (
    <div className={`flex justify-between ${className}`}>
      <dt className={labelClassName}>
        <bdi>{label}</bdi>
      </dt>
      <dd className={valueClassName}>
        <bdi data-testid={testId}>{value}</bdi>
      </dd>
    </div>
  );
}
