// The call contexts of whole lists. Whole lists run on a pool of threads as
// large as the lists that may run at once; a context kept by each thread
// would open a database connection the first time each thread serves (its
// schema read, its statements prepared, its pages not yet at hand) and keep
// them all open after a busy minute. A list instead borrows the context
// given back last, and the shelf keeps only a few idle ones.
//
// Thread safety: every member may be called from several threads at once.
// A borrowed context belongs to its borrower until it is given back.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/door.h"

namespace qs::network {

class ContextShelf {
 public:
  // Idle contexts beyond this many are closed as they come back.
  static constexpr std::size_t kKeptIdle = 2;

  explicit ContextShelf(std::string db_path) : db_path_(std::move(db_path)) {}

  // While a Loan lives, lent_context() on its thread is its context.
  class Loan {
   public:
    explicit Loan(ContextShelf& shelf);
    ~Loan();
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;

   private:
    ContextShelf& shelf_;
    std::unique_ptr<commands::CallContext> context_;
    commands::CallContext* before_;
  };

  // The context lent to this thread, or null.
  static commands::CallContext* lent_context();

 private:
  std::unique_ptr<commands::CallContext> take();
  void give_back(std::unique_ptr<commands::CallContext> context);

  const std::string db_path_;
  std::mutex mu_;
  std::vector<std::unique_ptr<commands::CallContext>> idle_;  // last given back at the end
};

}  // namespace qs::network
