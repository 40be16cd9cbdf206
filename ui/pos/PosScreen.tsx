import { ArrowLeft } from 'lucide-react';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { ORDER_SUCCESS_BANNER_KEY, successBanner } from '../shared/orders/successBanner';
import { useNavigationStore } from '../shared/stores/useNavigationStore';
import { MobilePos } from './MobilePos';
import { PosTerminal } from './PosTerminal';

/**
 * The new-order view: back to the orders, the heading and the desktop
 * terminal. A saved order leaves its banner for the orders list first.
 */
export function NewOrderView({ onBack, onSaved }: { onBack: () => void; onSaved: () => void }) {
  return (
    <div>
      <div className="mb-4 flex items-center gap-3">
        <button type="button" className="flex items-center gap-1 text-sm text-ink-soft hover:text-brand" onClick={onBack}>
          <ArrowLeft className="h-4 w-4 rtl:rotate-180" /> Back to Orders
        </button>
        <h1 className="text-xl font-bold text-ink">New Order — Terminal</h1>
      </div>
      <PosTerminal
        walkinId={1}
        onCancel={onBack}
        onOrderSaved={(result) => {
          sessionStorage.setItem(ORDER_SUCCESS_BANNER_KEY, successBanner(result));
          onSaved();
        }}
      />
    </div>
  );
}

/** The "pos" screen: the narrow terminal under 768 px, else the new-order view. */
export function PosScreen() {
  const isMobile = useIsMobile();
  const setScreen = useNavigationStore((s) => s.setScreen);
  if (isMobile) return <MobilePos />;
  return <NewOrderView onBack={() => setScreen('orders')} onSaved={() => setScreen('orders')} />;
}
