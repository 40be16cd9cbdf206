/*
 * Streams an answer into a nameless temporary file while a budget shared between threads decides
 * whether it may grow. open makes and registers the file; take reserves bytes, looks at the disk's
 * free space at intervals, then writes; append_to or the descriptor reads the text back; the
 * destructor closes the file and returns its bytes. A failure in take is final for that file. The
 * budget's mutex also guards each file's counted bytes and cut mark, since another thread's
 * reservation may cut a file off.
 */
#include "commands/answer_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <system_error>

#include "core/durable_file.h"
#include "core/os_error.h"
#include "core/random_source.h"

namespace qs::commands {
namespace {

namespace fs = std::filesystem;

// The named form, "<prefix><16 hex digits><suffix>", used where the file
// system cannot make a file without a name.
constexpr std::string_view kNamePrefix = ".qs-answer-";
constexpr std::string_view kNameSuffix = ".tmp";
constexpr std::size_t kNameDigits = 16;
// How much a file grows between two looks at the disk's free space.
constexpr uint64_t kSpaceCheckEvery = uint64_t{16} << 20;

std::string random_name() {
  const uint64_t value = random_name_bits();
  char digits[kNameDigits + 1];
  // Zero padding and lowercase digits give exactly the form is_spool_name accepts: 0x2a becomes
  // fourteen zeros and then 2a.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return std::string(kNamePrefix) + digits + std::string(kNameSuffix);
}

bool is_spool_name(std::string_view name) {
  if (name.size() != kNamePrefix.size() + kNameDigits + kNameSuffix.size() ||
      !name.starts_with(kNamePrefix) || !name.ends_with(kNameSuffix)) {
    return false;
  }
  for (const char c : name.substr(kNamePrefix.size(), kNameDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A file only this process can reach: unnamed, or named at random and
// removed at once. -1 and errno on failure.
int make_unnamed_file(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These three errors mean that no unnamed file can be made here (EISDIR comes from kernels that
  // don't know O_TMPFILE), so the named way is tried. Any other error, such as a full disk, goes
  // back with errno intact.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path path = folder / random_name();
    const int named =
        ::open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
    if (named >= 0) {
      ::unlink(path.c_str());
      return named;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

std::optional<uint64_t> disk_free_space(int fd) {
  struct statvfs disk {};
  if (::fstatvfs(fd, &disk) != 0) return std::nullopt;
  // f_bavail leaves out the blocks reserved for the superuser, and f_frsize is its unit.
  return uint64_t{disk.f_bavail} * disk.f_frsize;
}

std::optional<uint64_t> SpoolBudget::free_space(int fd) const {
  FreeSpaceReader reader;
  {
    const std::lock_guard<std::mutex> lock(mu_);
    // The reader is copied so that it runs outside the lock: a slow disk then holds up no other
    // thread's reservation.
    reader = free_space_;
  }
  return reader(fd);
}

void SpoolBudget::set_free_space_reader(FreeSpaceReader reader) {
  const std::lock_guard<std::mutex> lock(mu_);
  free_space_ = std::move(reader);
}

// Bytes taken here belong to no file, so cutting files off can't win them back; the caller must
// release the same amount.
bool SpoolBudget::reserve(uint64_t bytes) {
  const std::lock_guard<std::mutex> lock(mu_);
  if (used_ + bytes > limit_) return false;
  used_ += bytes;
  return true;
}

void SpoolBudget::release(uint64_t bytes) {
  const std::lock_guard<std::mutex> lock(mu_);
  used_ -= bytes;
}

uint64_t SpoolBudget::used() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return used_;
}

bool SpoolBudget::reserve(AnswerSpool& file, uint64_t bytes) {
  const std::lock_guard<std::mutex> lock(mu_);
  if (file.cut_off_) return false;
  // Each pass drops one file from files_, so the loop ends. With a limit of 100, A holding files
  // of 40 and 30 and B one of 20, B asks for 20 more: 110 is too much and A's 70 exceeds B's 40,
  // so A's file of 40 goes, used_ falls to 50 and ends at 70.
  while (used_ + bytes > limit_) {
    // What each owner holds; the file's owner with the bytes it asks.
    std::map<std::string, uint64_t> held;
    for (const AnswerSpool* f : files_) held[f->owner_.name] += f->counted_;
    const auto most = std::max_element(
        held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // Equality refuses too: the asker must end up below what the largest holder has now.
    if (most == held.end() || most->first == file.owner_.name ||
        most->second <= held[file.owner_.name] + bytes) {
      return false;
    }
    // The largest file of the owner holding the most gives way: its bytes
    // count no more (the file goes with its answer, at once).
    AnswerSpool* victim = nullptr;
    for (AnswerSpool* f : files_) {
      if (f->owner_.name == most->first && (victim == nullptr || f->counted_ > victim->counted_)) {
        victim = f;
      }
    }
    used_ -= victim->counted_;
    victim->counted_ = 0;
    // The descriptor stays open, as the file's own thread may be using it; that thread's next take
    // is refused because of this mark.
    victim->cut_off_ = true;
    if (victim->owner_.cut != nullptr) *victim->owner_.cut = true;
    std::erase(files_, victim);
  }
  used_ += bytes;
  file.counted_ += bytes;
  return true;
}

void SpoolBudget::add(AnswerSpool* file) {
  const std::lock_guard<std::mutex> lock(mu_);
  files_.push_back(file);
}

void SpoolBudget::remove(AnswerSpool* file) {
  const std::lock_guard<std::mutex> lock(mu_);
  // For a file already cut off, counted_ is 0 and the list no longer has it, so nothing is
  // subtracted twice.
  used_ -= file->counted_;
  file->counted_ = 0;
  std::erase(files_, file);
}

std::optional<uint64_t> unwritten_room(std::string_view meminfo, std::string_view background_bytes,
                                       std::string_view background_ratio) {
  const auto number = [](std::string_view text) -> std::optional<uint64_t> {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) return std::nullopt;
    return value;
  };
  // Zero here means the ratio is the setting in force, so the calculation goes on to it.
  if (const auto bytes = number(background_bytes); bytes && *bytes > 0) return bytes;
  const auto ratio = number(background_ratio);
  constexpr std::string_view kAvailable = "MemAvailable:";
  const std::size_t at = meminfo.find(kAvailable);
  if (!ratio || *ratio > 100 || at == std::string_view::npos) return std::nullopt;
  const auto kib = number(meminfo.substr(at + kAvailable.size()));
  if (!kib || *kib > (UINT64_MAX >> 17)) return std::nullopt;
  return *kib * 1024 / 100 * *ratio;
}

uint64_t lan_spool_limit(std::optional<uint64_t> room) {
  if (!room) return kSpoolDiskLimit;
  // With 8000000 KiB available and a ratio of 10, the room is 819200000 bytes; half of it,
  // 409600000, lies under the least limit, so 536870912 is used.
  return std::clamp(*room / 2, kSpoolLeastLimit, kSpoolDiskLimit);
}

SpoolBudget& answer_spool_budget() {
  const auto text = [](const char* path) {
    const Result<std::string> read = read_whole_file(fs::path(path), uint64_t{1} << 20);
    return read.ok() ? *read : std::string();
  };
  static SpoolBudget budget(lan_spool_limit(unwritten_room(
                                text("/proc/meminfo"), text("/proc/sys/vm/dirty_background_bytes"),
                                text("/proc/sys/vm/dirty_background_ratio"))),
                            kSpoolDiskKeptFree + kPageSpoolLimit);
  return budget;
}

SpoolBudget& page_spool_budget() {
  static SpoolBudget budget(kPageSpoolLimit, kSpoolDiskKeptFree, kPageSpoolsFullText);
  return budget;
}

Result<std::unique_ptr<AnswerSpool>> AnswerSpool::open(const fs::path& folder, SpoolBudget& budget,
                                                       SpoolOwner owner) {
  if (budget.full()) return Error{budget.full_text()};
  const int fd = make_unnamed_file(folder);
  if (fd < 0) return Error{"The answer could not be prepared: " + os_error_text(errno)};
  std::unique_ptr<AnswerSpool> spool(new AnswerSpool(fd, budget, std::move(owner)));
  budget.add(spool.get());
  const std::optional<uint64_t> space = budget.free_space(fd);
  // Returning here destroys the spool, which closes the file and takes it off the budget.
  if (space && *space < budget.kept_free()) return Error{kSpoolDiskFullText};
  return spool;
}

AnswerSpool::~AnswerSpool() {
  ::close(fd_);
  budget_.remove(this);
}

bool AnswerSpool::fail(std::string text) {
  failure_ = std::move(text);
  return false;
}

bool AnswerSpool::take(std::string_view text) {
  if (failure_) return false;
  if (text.empty()) return true;
  if (!budget_.reserve(*this, text.size())) return fail(budget_.full_text());
  size_ += text.size();
  // next_space_check_ starts at 0, so the first piece is checked. The extra 16 MiB covers what may
  // be written before the next look; free space that can't be read stops nothing.
  if (size_ >= next_space_check_) {
    const std::optional<uint64_t> space = budget_.free_space(fd_);
    if (space && *space < budget_.kept_free() + kSpaceCheckEvery) return fail(kSpoolDiskFullText);
    next_space_check_ = size_ + kSpaceCheckEvery;
  }
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT) return fail(kSpoolDiskFullText);
      return fail("The answer could not be prepared: " + os_error_text(errno));
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

Status AnswerSpool::append_to(std::string& out) const {
  const std::size_t start = out.size();
  out.resize(start + size_);
  std::size_t done = 0;
  while (done < size_) {
    const ssize_t got =
        ::pread(fd_, out.data() + start + done, size_ - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 means the file holds less than size_. On failure out is cut back to what the
    // caller passed in, so no partial answer remains.
    if (got <= 0) {
      out.resize(start);
      return Error{"The answer could not be read back: " +
                   (got < 0 ? os_error_text(errno) : std::string("its file ended early"))};
    }
    done += static_cast<std::size_t>(got);
  }
  return Status::Ok();
}

fs::path spool_folder(const std::string& db_path) {
  std::error_code ec;
  // A bare name such as shop.db has no parent path; made absolute first, it gives the working
  // directory.
  const fs::path absolute = fs::absolute(fs::path(db_path), ec);
  return (ec ? fs::path(db_path) : absolute).parent_path();
}

void remove_leftover_spools(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code ignored;
    // symlink_status doesn't follow links, so a link with a matching name is left alone.
    if (is_spool_name(entry.path().filename().string()) &&
        fs::is_regular_file(entry.symlink_status(ignored))) {
      fs::remove(entry.path(), ignored);
    }
  }
}

}  // namespace qs::commands
