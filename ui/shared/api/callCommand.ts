import { shellBridge } from './bridge';

export type CommandArgs = Record<string, unknown>;

export const NOT_IN_SHELL_TEXT = 'Native commands are only available inside the Sudvance application';

/** Runs a native command; resolves with its JSON result, rejects with its error text. */
export async function callCommand<T = unknown>(cmd: string, args?: CommandArgs): Promise<T> {
  const bridge = shellBridge();
  if (!bridge) throw NOT_IN_SHELL_TEXT;
  return (await bridge.invoke(cmd, args ?? {})) as T;
}
