/*
 * Splits a path into an open folder descriptor and a last name, then can walk the symbolic links
 * standing at that name. open_folder_entry makes the first entry; follow_links takes that entry
 * and moves a second one link by link, opening each new folder relative to the one before. Both
 * return 0 or an errno value.
 */
#include "core/folder_entry.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace qs {
namespace {

// The system's own bound on a chain of links.
constexpr int kMaxLinks = 40;

bool names_a_folder(const std::string& name) { return name.empty() || name == "." || name == ".."; }

// An absolute `folder` makes openat ignore `at`; an empty one becomes ".", the folder `at` itself.
int open_folder_at(int at, const std::filesystem::path& folder, UniqueFd& fd) {
  fd.reset(::openat(at, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() ? 0 : errno;
}

}  // namespace

int open_folder_entry(const std::filesystem::path& path, FolderEntry& entry) {
  entry.name = path.filename().string();
  if (names_a_folder(entry.name)) return EISDIR;
  return open_folder_at(AT_FDCWD, path.parent_path(), entry.folder);
}

int follow_links(const FolderEntry& entry, FolderEntry& target) {
  // A duplicate, so `target` can move on to other folders while `entry` keeps its own descriptor.
  target.folder.reset(::fcntl(entry.folder.get(), F_DUPFD_CLOEXEC, 0));
  if (!target.folder.valid()) return errno;
  target.name = entry.name;
  for (int links = 0;; ++links) {
    char text[PATH_MAX];
    const ssize_t n = ::readlinkat(target.folder.get(), target.name.c_str(), text, sizeof text);
    // EINVAL means the name is there but is no link, ENOENT that nothing is there; both end the
    // chain with success.
    if (n < 0) return errno == EINVAL || errno == ENOENT ? 0 : errno;
    if (links == kMaxLinks) return ELOOP;
    // readlinkat cuts long text silently and adds no terminator, so a full buffer may be a cut
    // one.
    if (static_cast<size_t>(n) == sizeof text) return ENAMETOOLONG;
    const std::filesystem::path link(std::string(text, static_cast<size_t>(n)));
    target.name = link.filename().string();
    if (names_a_folder(target.name)) return EISDIR;
    if (link.has_parent_path()) {
      // Opened into `next` first, because the old folder must stay open as the base of a relative
      // link.
      UniqueFd next;
      if (const int err = open_folder_at(target.folder.get(), link.parent_path(), next)) return err;
      target.folder = std::move(next);
    }
  }
}

}  // namespace qs
