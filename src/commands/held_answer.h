// A whole list's text as its rows are read: in memory while it is small, so
// that a short list costs no file, and in an AnswerSpool of its own
// (commands/answer_spool.h) once it passes the door's share of memory, so
// that a large one is held once, in its file, and the call's read snapshot
// still ends when the rows are read. The page door, one window's call at a
// time, answers whole lists through it and holds up to a month's list in
// memory, against the window's own budget of files.
//
// Thread safety: belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/answer_spool.h"
#include "core/json_writer.h"

namespace qs::commands {

// The text a caller puts around the answer's text in its reply. A text held
// in memory is held inside it, so that it becomes the reply without a copy;
// the file holds the answer's text alone.
struct AnswerFrame {
  std::string_view head;
  std::string_view tail;
};

class HeldAnswer final : public JsonSink {
 public:
  static constexpr std::size_t kPageHeldInMemory = std::size_t{2} << 20;

  // Holds up to `in_memory` bytes of the text in memory, inside `frame`;
  // past them the text goes to a file made in `folder` against `budget`.
  HeldAnswer(std::filesystem::path folder, std::size_t in_memory, AnswerFrame frame = {},
             SpoolBudget& budget = page_spool_budget());

  // Appends `text`. False, and the reason kept, once the text cannot all be
  // held: its file could not be made or cannot take it.
  bool take(std::string_view text) override;

  // Why the text is not whole; nothing while it is.
  std::optional<std::string> failure() const;
  // The file holding the text once it passed what memory holds; null while
  // the text is held in memory.
  AnswerSpool* spool() const { return spool_.get(); }
  // The frame's head, the text and the frame's tail, while the text is held
  // in memory (spool() is null), for the caller to take once.
  std::string take_held();

 private:
  const std::filesystem::path folder_;
  const std::size_t in_memory_;
  SpoolBudget& budget_;
  const std::size_t head_size_;
  const std::string tail_;
  std::string held_;  // the frame's head, then the text held in memory
  std::unique_ptr<AnswerSpool> spool_;
  std::optional<std::string> failure_;
};

}  // namespace qs::commands
