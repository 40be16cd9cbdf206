import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { useLayer, useScreenKeys } from '../../shared/ui/layerStack';
import { mount } from './screenHarness';

function Child({ onEscape }: { onEscape: () => void }) {
  useLayer(onEscape);
  return null;
}

// A drawer that opens with a dialog already in it: both mount in one commit,
// and the child's effects run before its parent's.
function Parent({ onEscape, onChildEscape, onScreenKey }: { onEscape: () => void; onChildEscape: () => void; onScreenKey: (key: string) => void }) {
  const [childOpen, setChildOpen] = useState(true);
  useLayer(onEscape);
  useScreenKeys((e) => onScreenKey(e.key));
  return childOpen ? (
    <Child
      onEscape={() => {
        onChildEscape();
        setChildOpen(false);
      }}
    />
  ) : null;
}

describe('the layer stack', () => {
  it('gives Esc to the innermost layer first and screen keys to nobody while a layer is open', async () => {
    const onEscape = vi.fn();
    const onChildEscape = vi.fn();
    const onScreenKey = vi.fn();
    const screen = await mount(<Parent onEscape={onEscape} onChildEscape={onChildEscape} onScreenKey={onScreenKey} />, () => null);
    await screen.press('Enter', { ctrlKey: true });
    await screen.press('Escape');
    expect([onChildEscape.mock.calls.length, onEscape.mock.calls.length]).toEqual([1, 0]);
    await screen.press('Escape');
    expect([onChildEscape.mock.calls.length, onEscape.mock.calls.length]).toEqual([1, 1]);
    expect(onScreenKey).not.toHaveBeenCalled();
  });
});
