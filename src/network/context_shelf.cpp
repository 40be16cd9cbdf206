#include "network/context_shelf.h"

#include <utility>

namespace qs::network {
namespace {

thread_local commands::CallContext* t_lent = nullptr;

}  // namespace

ContextShelf::Loan::Loan(ContextShelf& shelf)
    : shelf_(shelf), context_(shelf.take()), before_(std::exchange(t_lent, context_.get())) {}

ContextShelf::Loan::~Loan() {
  t_lent = before_;
  shelf_.give_back(std::move(context_));
}

commands::CallContext* ContextShelf::lent_context() { return t_lent; }

std::unique_ptr<commands::CallContext> ContextShelf::take() {
  {
    const std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      auto context = std::move(idle_.back());
      idle_.pop_back();
      return context;
    }
  }
  auto context = std::make_unique<commands::CallContext>(db_path_);
  context->set_sessions_required(true);
  return context;
}

void ContextShelf::give_back(std::unique_ptr<commands::CallContext> context) {
  std::unique_ptr<commands::CallContext> closed;
  const std::lock_guard<std::mutex> lock(mu_);
  if (idle_.size() >= kKeptIdle) {
    // The longest idle one goes, closed once the lock is let go.
    closed = std::move(idle_.front());
    idle_.erase(idle_.begin());
  }
  idle_.push_back(std::move(context));
}

}  // namespace qs::network
