// A whole list's answer held in a file of the program's own while its
// reader takes it. The list's rows are written into the file as fast as the
// database gives them, inside the call's one read transaction; once they
// are all there the call ends, and with it the snapshot, so SQLite can
// start its log over however long the reader then takes. The answer is sent
// (or read back) from the file afterwards.
//
// The file is made in the database's folder, inside the program's data
// folder, readable and writable by the program alone (0600). It has no
// name: it is made unnamed (O_TMPFILE) or, where the file system cannot,
// under a random name that is removed at once, so it goes with its last
// descriptor whatever ends the process. remove_leftover_spools clears a
// name left by a process ended between those two steps.
//
// The files of a door together take at most their budget's bytes, counted
// as they grow, and a file stops growing while the disk would keep less
// than the budget's free space for the database's own writes: beyond
// either the list is refused with a sentence, to be asked again later.
// Each file names whom it is for (an account, a computer): when the
// budget is full, the one who holds the most bytes gives way, its largest
// file cut off, so that a list of someone holding less is never the one
// cut. The server's window has a budget of its own, and the LAN's files
// leave the disk room for it.
//
// Thread safety: a spool belongs to one thread at a time; the budget is
// shared by every thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_writer.h"
#include "core/result.h"

namespace qs::commands {

// The most the LAN's whole lists' files may take together: sixteen payment
// registers of a million-order shop (256 MiB each), far more than a shop's
// counters ask at once, and a small part of any disk that holds such a
// shop's database.
inline constexpr uint64_t kSpoolDiskLimit = uint64_t{4} << 30;
// The least they may take whatever the system's memory: two such registers.
inline constexpr uint64_t kSpoolLeastLimit = uint64_t{512} << 20;
// The free space a growing file leaves the database (its log and its pages
// grow with every commit).
inline constexpr uint64_t kSpoolDiskKeptFree = uint64_t{256} << 20;
// The server's own window asks one list at a time: the largest list of a
// million-order shop fits its budget.
inline constexpr uint64_t kPageSpoolLimit = uint64_t{1} << 30;

// Why a list was refused for its file, said to whoever asked it: a LAN
// caller, and the shop's own window.
inline constexpr const char* kSpoolsFullText =
    "The server is holding too many large answers for its readers; try again in a moment";
inline constexpr const char* kPageSpoolsFullText =
    "The program is preparing as many large lists as it can hold at once; try again in a moment";
inline constexpr const char* kSpoolDiskFullText =
    "The disk is too full to prepare this answer; free some space and try again";

class AnswerSpool;

// Reads the bytes the disk under a descriptor still has for the program;
// nothing when it cannot be read.
using FreeSpaceReader = std::function<std::optional<uint64_t>(int fd)>;
// The system's answer (fstatvfs).
std::optional<uint64_t> disk_free_space(int fd);

// Whom a file is for, and what to tell when it is cut off for another.
struct SpoolOwner {
  std::string name;  // files of one name share what they hold
  // Set when the file is cut off for another (its answer must end).
  std::atomic<bool>* cut = nullptr;
};

// The bytes the files hold together, against a limit, and the disk's free
// space they leave.
class SpoolBudget {
 public:
  // `full_text`: what a list refused for want of room in it is told.
  explicit SpoolBudget(uint64_t limit, uint64_t kept_free = kSpoolDiskKeptFree,
                       const char* full_text = kSpoolsFullText)
      : limit_(limit), kept_free_(kept_free), full_text_(full_text), free_space_(disk_free_space) {}
  // True when `bytes` more fit (and they now count), held by no file.
  bool reserve(uint64_t bytes);
  void release(uint64_t bytes);
  uint64_t used() const;
  uint64_t limit() const { return limit_; }
  bool full() const { return used() >= limit_; }
  uint64_t kept_free() const { return kept_free_; }
  const char* full_text() const { return full_text_; }
  // The free space of the disk under `fd`, as the budget reads it.
  std::optional<uint64_t> free_space(int fd) const;
  // Replaces how the disk's free space is read, so that a test shows the
  // files a disk of the room it means, whatever the machine's disk holds.
  void set_free_space_reader(FreeSpaceReader reader);

 private:
  friend class AnswerSpool;
  // True when `bytes` more of `file` fit, after cutting off, while they do
  // not, the largest file of whoever holds more than `file`'s owner would.
  bool reserve(AnswerSpool& file, uint64_t bytes);
  void add(AnswerSpool* file);
  void remove(AnswerSpool* file);

  const uint64_t limit_;
  const uint64_t kept_free_;
  const char* const full_text_;
  FreeSpaceReader free_space_;
  mutable std::mutex mu_;
  uint64_t used_ = 0;
  std::vector<AnswerSpool*> files_;
};

// The bytes of written files' pages the system keeps in memory before it
// starts writing them to the disk, from the texts of its files:
// vm.dirty_background_bytes when set, else vm.dirty_background_ratio
// percent of the memory it has available (MemAvailable in /proc/meminfo).
// Nothing when they cannot be read.
std::optional<uint64_t> unwritten_room(std::string_view meminfo, std::string_view background_bytes,
                                       std::string_view background_ratio);

// The LAN files' limit on a system that keeps `room` unwritten: half of it,
// within kSpoolLeastLimit and kSpoolDiskLimit (the most, where it is not
// known). Files within it stay in memory until they go, so a hostile
// reader's files never take the disk from the shop's commits; the other
// half is left for the database's own writes and other programs'.
uint64_t lan_spool_limit(std::optional<uint64_t> room);

// The LAN's budget, lan_spool_limit() of the running system, leaving
// kSpoolDiskKeptFree and the window's budget free.
SpoolBudget& answer_spool_budget();
// The server's window's own budget, kPageSpoolLimit.
SpoolBudget& page_spool_budget();

class AnswerSpool final : public JsonSink {
 public:
  // Makes the file in `folder`. Fails with the budget's full_text() when the files
  // already fill the budget, kSpoolDiskFullText when the disk is that full,
  // or the system's reason.
  static Result<std::unique_ptr<AnswerSpool>> open(const std::filesystem::path& folder,
                                                   SpoolBudget& budget = answer_spool_budget(),
                                                   SpoolOwner owner = {});
  // Closes the file, which goes, and gives its bytes back to the budget.
  ~AnswerSpool() override;
  AnswerSpool(const AnswerSpool&) = delete;
  AnswerSpool& operator=(const AnswerSpool&) = delete;

  // Appends `text`. False, and the reason kept, once the text cannot all
  // go into the file (the budget, a full disk, a failed write).
  bool take(std::string_view text) override;

  // Why the text is not whole in the file; nothing while it is.
  const std::optional<std::string>& failure() const { return failure_; }
  // The bytes of text held.
  uint64_t size() const { return size_; }
  // The file, for sending it (from its start; its offset is not used).
  int descriptor() const { return fd_; }
  // Appends the whole text to `out`, which grows once by its size.
  Status append_to(std::string& out) const;

 private:
  friend class SpoolBudget;  // counts the file's bytes and cuts it off
  AnswerSpool(int fd, SpoolBudget& budget, SpoolOwner owner)
      : fd_(fd), budget_(budget), owner_(std::move(owner)) {}
  bool fail(std::string text);

  const int fd_;
  SpoolBudget& budget_;
  const SpoolOwner owner_;
  uint64_t size_ = 0;
  // The budget's own, under its lock: the bytes counted for the file
  // (none once it is cut off for another), and that cut.
  uint64_t counted_ = 0;
  bool cut_off_ = false;
  // The size at which the disk's free space is looked at next.
  uint64_t next_space_check_ = 0;
  std::optional<std::string> failure_;
};

// Where a shop's whole lists are spooled: the folder of its database file.
std::filesystem::path spool_folder(const std::string& db_path);

// Removes from `folder` the named files a spool leaves only when its process
// ends between making and removing the name: regular files whose name has
// exactly the spools' form, nothing else. For the program's start.
void remove_leftover_spools(const std::filesystem::path& folder);

}  // namespace qs::commands
