#include "commands/held_answer.h"

#include <utility>

namespace qs::commands {

HeldAnswer::HeldAnswer(std::filesystem::path folder, std::size_t in_memory, SpoolBudget& budget)
    : folder_(std::move(folder)), in_memory_(in_memory), budget_(budget) {}

bool HeldAnswer::take(std::string_view text) {
  if (failure_) return false;
  if (!spool_) {
    if (held_.size() + text.size() <= in_memory_) {
      held_ += text;
      return true;
    }
    auto spool = AnswerSpool::open(folder_, budget_);
    if (!spool.ok()) {
      failure_ = spool.error().text;
      return false;
    }
    spool_ = std::move(spool).value();
    const bool moved = spool_->take(held_);
    std::string().swap(held_);
    if (!moved) return false;
  }
  return spool_->take(text);
}

std::optional<std::string> HeldAnswer::failure() const {
  return failure_ || !spool_ ? failure_ : spool_->failure();
}

}  // namespace qs::commands
