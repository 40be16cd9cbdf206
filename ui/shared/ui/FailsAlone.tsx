import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Overlay } from './Overlay';

interface Props {
  /** Names the part in the log. */
  name: string;
  /** What stands in the place of the children once drawing them failed; `retry` draws them afresh. */
  fallback: (error: Error, retry: () => void) => ReactNode;
  children: ReactNode;
}

interface State {
  error: Error | null;
}

/**
 * Keeps a failure while drawing its children to them: the fallback takes
 * their place and everything around them (the frame, the other screens, a
 * cart behind a dialog) goes on. Like every error boundary it sees failures
 * of drawing only, not those of a click handler or an awaited command.
 */
export class FailsAlone extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(thrown: unknown): State {
    return { error: thrown instanceof Error ? thrown : new Error(String(thrown)) };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error(`Uncaught error in ${this.props.name}:`, error, info.componentStack);
  }

  private retry = () => this.setState({ error: null });

  render() {
    return this.state.error ? this.props.fallback(this.state.error, this.retry) : this.props.children;
  }
}

/** Stands in for a dialog that failed while drawing: its error and a way to close it, over a screen that keeps its state. */
export function DialogFailed({ error, onClose }: { error: Error; onClose: () => void }) {
  return (
    <Overlay label="This window could not be shown" onClose={onClose} testId="dialog-error" panelClassName="w-full max-w-md rounded-lg bg-white p-5 shadow-xl">
      <h3 className="text-sm font-bold text-ink">This window could not be shown</h3>
      <pre dir="ltr" className="mt-3 max-h-32 overflow-auto rounded-md bg-red-50 p-2 text-left font-mono text-xs whitespace-pre-wrap text-red-700">
        {error.message || String(error)}
      </pre>
      <button type="button" onClick={onClose} className="mt-4 w-full rounded-md border border-line py-2 text-sm font-semibold text-ink">
        Close
      </button>
    </Overlay>
  );
}
