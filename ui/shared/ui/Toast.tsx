/**
 * A passing message over the top of the page. It lies over the page instead
 * of pushing it down, and lets clicks through to what lies under it, so
 * nothing moves or is hidden under the pointer when it comes or goes.
 */
export function Toast({ text, testId }: { text: string | null | undefined; testId?: string }) {
  if (!text) return null;
  return (
    <div className="pointer-events-none fixed inset-x-0 top-10 z-[70] flex justify-center px-4">
      <div role="status" data-testid={testId} className="max-w-xl rounded-md border border-emerald-200 bg-emerald-50 px-4 py-2 text-sm font-semibold text-emerald-800 shadow-lg">
        <bdi>{text}</bdi>
      </div>
    </div>
  );
}
