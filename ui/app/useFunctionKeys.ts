import { useAuthStore } from '../shared/stores/useAuthStore';
import { useNavigationStore } from '../shared/stores/useNavigationStore';
import { useScreenKeys } from '../shared/ui/layerStack';
import { screenForKey } from './screens';

/**
 * F1–F4 open their screens from anywhere, but only while no list, dialog or
 * drawer is open: leaving the screen behind a layer would throw away what
 * the layer holds and the terminal's cart with it.
 */
export function useFunctionKeys(): void {
  useScreenKeys((e) => {
    const screen = screenForKey(e.key, useAuthStore.getState().user?.role);
    if (!screen) return;
    e.preventDefault();
    useNavigationStore.getState().setScreen(screen.id);
  });
}
