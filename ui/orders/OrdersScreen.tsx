import { lazy, Suspense, useState, type ComponentType } from 'react';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { useNavigationStore } from '../shared/stores/useNavigationStore';
import { OrdersList } from './OrdersList';

/** What the new-order view is told: back to the list, or an order was saved. */
export interface NewOrderProps {
  onBack: () => void;
  onSaved: () => void;
}

const OrderDetails = lazy(() => import('./OrderDetails').then((m) => ({ default: m.OrderDetails })));

/**
 * The orders screen: the list, or the new-order terminal, with the details
 * drawer of a chosen order over the list. Raising `refresh` rebuilds the
 * list (back to its default filter); the drawer has reloaded its order
 * itself before it asks for that, so it stays as it is instead of flashing
 * empty while it loads the same order again. The frame hands it the
 * terminal, which belongs to the point of sale.
 */
export function OrdersScreen({ NewOrderView }: { NewOrderView: ComponentType<NewOrderProps> }) {
  const [view, setView] = useState<'list' | 'pos'>('list');
  const [orderId, setOrderId] = useState<number | null>(null);
  const [refresh, setRefresh] = useState(0);
  const narrow = useIsMobile();
  const setScreen = useNavigationStore((s) => s.setScreen);
  const rebuild = () => setRefresh((r) => r + 1);

  if (view === 'pos') {
    return (
      <div className="p-4 md:p-6">
        <NewOrderView
          onBack={() => setView('list')}
          onSaved={() => {
            setView('list');
            rebuild();
          }}
        />
      </div>
    );
  }
  return (
    <div>
      {/* The compact terminal lives on its own screen. */}
      <OrdersList key={refresh} onNewOrder={() => (narrow ? setScreen('pos') : setView('pos'))} onSelectOrder={setOrderId} />
      {orderId !== null && (
        <Suspense fallback={null}>
          <OrderDetails orderId={orderId} onClose={() => setOrderId(null)} onOrderUpdated={rebuild} />
        </Suspense>
      )}
    </div>
  );
}
