#include "commands/held_answer.h"

#include <algorithm>
#include <utility>

namespace qs::commands {

HeldAnswer::HeldAnswer(std::filesystem::path folder, std::size_t in_memory, AnswerFrame frame,
                       SpoolBudget& budget)
    : folder_(std::move(folder)),
      in_memory_(in_memory),
      budget_(budget),
      head_size_(frame.head.size()),
      tail_(frame.tail),
      held_(frame.head) {}

bool HeldAnswer::take(std::string_view text) {
  if (failure_) return false;
  if (!spool_) {
    if (held_.size() - head_size_ + text.size() <= in_memory_) {
      // There is always room for the tail, so that the text becomes the
      // reply without a copy. Past a piece the text takes room for the
      // whole share at once: growing by doubling would hold the old text
      // beside the new, up to three times the share.
      const std::size_t needed = held_.size() + text.size() + tail_.size();
      if (needed > held_.capacity()) {
        held_.reserve(needed > JsonWriter::kPiece ? head_size_ + in_memory_ + tail_.size()
                                                  : std::max(needed, 2 * held_.capacity()));
      }
      held_ += text;
      return true;
    }
    auto spool = AnswerSpool::open(folder_, budget_);
    if (!spool.ok()) {
      failure_ = spool.error().text;
      return false;
    }
    spool_ = std::move(spool).value();
    const bool moved = spool_->take(std::string_view(held_).substr(head_size_));
    std::string().swap(held_);
    if (!moved) return false;
  }
  return spool_->take(text);
}

std::string HeldAnswer::take_held() {
  held_ += tail_;
  return std::move(held_);
}

std::optional<std::string> HeldAnswer::failure() const {
  return failure_ || !spool_ ? failure_ : spool_->failure();
}

}  // namespace qs::commands
