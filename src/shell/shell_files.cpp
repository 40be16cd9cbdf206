#include "shell/shell_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base64.h"
#include "core/durable_file.h"
#include "core/folder_entry.h"
#include "core/identity.h"
#include "core/live_database_file.h"
#include "core/os_error.h"
#include "core/unique_fd.h"
#include "core/utf8.h"

namespace qs::shell {
namespace {

Error os_error(int err) { return Error{os_error_text(err)}; }

// "This file is 100.0 MiB, …": the size in MiB rounded up to a tenth, so
// that a file just past the bound never reads as the bound itself.
Error too_large(uint64_t bytes) {
  const uint64_t tenths = (bytes * 10 + (uint64_t{1} << 20) - 1) >> 20;
  return Error{"This file is " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
               " MiB, more than the " + std::to_string(kMaxReadBytes >> 20) +
               " MiB that can be read here. Choose a smaller file."};
}

Status readable(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return Error{kNotRegularFileText};
  if (static_cast<uint64_t>(st.st_size) > kMaxReadBytes) {
    return too_large(static_cast<uint64_t>(st.st_size));
  }
  return Status::Ok();
}

Status write_bytes(const FolderEntry& entry, std::string_view bytes) {
  return write_status(write_file_durably(entry, bytes));
}

}  // namespace

Result<FolderEntry> chosen_file(const std::string& path, const std::string& live_database) {
  FolderEntry entry;
  if (const int err = open_folder_entry(path, entry)) return os_error(err);
  QS_TRY(refuse_live_database_file(entry, live_database));
  return entry;
}

Status write_status(int err) {
  if (err == 0) return {};
  return err == ESTALE ? Error{kReplacedWhileWrittenText} : os_error(err);
}

std::string get_app_version() { return kAppVersion; }

Result<std::string> read_app_text_file(const std::string& path, const std::string& live_database) {
  QS_ASSIGN_OR_RETURN(const FolderEntry chosen, chosen_file(path, live_database));
  // Judged on what its one look-up found before anything of it is opened:
  // a FIFO or a device is never opened, and the live database under a name
  // put there since the check above is still known by its inode.
  FoundFile found;
  if (const int err = find_file(chosen.folder.get(), chosen.name, true, found)) {
    return os_error(err);
  }
  if (live_database_file_of(found.st, live_database)) return Error{kLiveDatabaseFileText};
  QS_TRY(readable(found.st));
  RegularFile file;
  if (const int err = open_found_file(found, file)) return os_error(err);
  std::string text;
  // A file still growing is read no further than the bound.
  if (const int err = read_to_end(file.fd.get(), file.size, kMaxReadBytes, text); err != 0) {
    return err == EFBIG ? too_large(text.size()) : os_error(err);
  }
  if (!is_valid_utf8(text)) return Error{"stream did not contain valid UTF-8"};
  return text;
}

Status write_text_to_path(const std::string& path, std::string_view content,
                          const std::string& live_database) {
  QS_ASSIGN_OR_RETURN(const FolderEntry entry, chosen_file(path, live_database));
  return write_bytes(entry, content);
}

Status write_pieces_to_path(
    const std::string& path, const std::string& live_database,
    const std::function<Status(const std::function<Status(std::string_view piece)>& take)>&
        produce) {
  QS_ASSIGN_OR_RETURN(const FolderEntry entry, chosen_file(path, live_database));
  return write_file_durably_from(entry, produce, [](int err) { return write_status(err).error(); });
}

Status write_app_text_file(const std::string& path, std::string_view content,
                           const std::string& live_database) {
  return write_text_to_path(path, content, live_database);
}

Status write_text_file(const std::string& path, std::string_view content,
                       const std::string& live_database) {
  return write_text_to_path(path, content, live_database);
}

Status write_binary_file(const std::string& path, std::string_view data,
                         const std::string& live_database) {
  QS_ASSIGN_OR_RETURN(const FolderEntry entry, chosen_file(path, live_database));
  if (const size_t comma = data.find(','); comma != std::string_view::npos) {
    data.remove_prefix(comma + 1);
  }
  QS_ASSIGN_OR_RETURN(auto bytes, decode_base64_strict(data));
  return write_bytes(entry, bytes);
}

}  // namespace qs::shell
