// A whole list's text as its rows are read: in memory while it is small, so
// that a short list costs no file, and in an AnswerSpool of its own
// (commands/answer_spool.h) once it passes the door's share of memory, so
// that a large one is held once, in its file, and the call's read snapshot
// still ends when the rows are read. Both doors answer whole lists through
// it: the page door, one window's call at a time, holds up to a month's
// list in memory; the network door, many clients at once, a short day's.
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

class HeldAnswer final : public JsonSink {
 public:
  static constexpr std::size_t kPageHeldInMemory = std::size_t{1} << 20;
  // A list the writer hands over in one piece.
  static constexpr std::size_t kLanHeldInMemory = JsonWriter::kPiece;

  // Holds up to `in_memory` bytes in memory; past them the text goes to a
  // file made in `folder` against `budget`.
  HeldAnswer(std::filesystem::path folder, std::size_t in_memory,
             SpoolBudget& budget = answer_spool_budget());

  // Appends `text`. False, and the reason kept, once the text cannot all be
  // held: its file could not be made or cannot take it.
  bool take(std::string_view text) override;

  // Why the text is not whole; nothing while it is.
  std::optional<std::string> failure() const;
  // The file holding the text once it passed what memory holds; null while
  // the text is held in memory.
  AnswerSpool* spool() const { return spool_.get(); }
  // The text while it is held in memory (empty once it went to its file),
  // for the caller to take.
  std::string& held() { return held_; }

 private:
  const std::filesystem::path folder_;
  const std::size_t in_memory_;
  SpoolBudget& budget_;
  std::string held_;
  std::unique_ptr<AnswerSpool> spool_;
  std::optional<std::string> failure_;
};

}  // namespace qs::commands
