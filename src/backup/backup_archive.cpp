#include "backup/backup_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

namespace qs::backup {
namespace {

struct ZipDiscard {
  void operator()(zip_t* za) const { zip_discard(za); }
};
struct ZipSourceFree {
  void operator()(zip_source_t* src) const { zip_source_free(src); }
};
struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;
using ArchiveReader = std::unique_ptr<archive, ArchiveFree>;
using File = std::unique_ptr<std::FILE, FileClose>;

// The error's text, then the error released.
Error zip_error_text(zip_error_t* error) {
  Error out{zip_error_strerror(error)};
  zip_error_fini(error);
  return out;
}

Error zip_error_text(zip_t* za) { return Error{zip_error_strerror(zip_get_error(za))}; }

struct DosTime {
  uint16_t time;
  uint16_t date;
};

DosTime to_dos_time(SystemTime t) {
  const std::time_t secs =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(t));
  std::tm tm{};
  gmtime_r(&secs, &tm);
  const int year = tm.tm_year + 1900 < 1980 ? 0 : tm.tm_year + 1900 - 1980;
  return {static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2)),
          static_cast<uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday)};
}

// Reads what libzip wrote into its in-memory buffer.
Result<std::string> read_buffer(zip_source_t* buffer) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_open(buffer) < 0) return Error{zip_error_strerror(zip_source_error(buffer))};
  std::string bytes;
  if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
    bytes.resize(st.size);
    const zip_int64_t got = zip_source_read(buffer, bytes.data(), st.size);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) bytes.clear();
  }
  zip_source_close(buffer);
  if (bytes.empty()) return Error{"The archive could not be read back from memory"};
  return bytes;
}

bool unsupported_method(archive* a, int method) {
  const char* text = archive_error_string(a);
  const std::string prefix = "Unsupported ZIP compression method (";
  if (text == nullptr || std::strncmp(text, prefix.c_str(), prefix.size()) != 0) return false;
  return method < 0 || std::atoi(text + prefix.size()) == method;
}

Error reader_text(archive* a) {
  const char* text = archive_error_string(a);
  return Error{text != nullptr ? text : "unknown archive reader error"};
}

// The dictionary size that an LZMA entry (method 14) declares in the
// properties before its data, which libarchive's decoder reserves whole;
// 0 for any other entry or when it cannot be read (the reader then decides).
uint64_t declared_lzma_dictionary(std::string_view bytes, std::string_view entry_name) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSource source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
  zip_error_fini(&error);
  if (!source) return 0;
  ZipArchive za(zip_open_from_source(source.get(), ZIP_RDONLY, nullptr));
  if (!za) return 0;
  (void)source.release();  // the archive owns it now
  const std::string name(entry_name);
  const zip_int64_t index = zip_name_locate(za.get(), name.c_str(), ZIP_FL_ENC_RAW);
  zip_stat_t st;
  if (index < 0 || zip_stat_index(za.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_COMP_METHOD) || st.comp_method != ZIP_CM_LZMA) {
    return 0;
  }
  zip_file_t* raw = zip_fopen_index(za.get(), static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
  if (raw == nullptr) return 0;
  // Version (2 bytes), properties size (2 bytes), then lc/lp/pb (1 byte)
  // and the dictionary size (4 bytes, little-endian).
  unsigned char head[9];
  const zip_int64_t got = zip_fread(raw, head, sizeof head);
  zip_fclose(raw);
  if (got != static_cast<zip_int64_t>(sizeof head)) return 0;
  return uint64_t{head[5]} | (uint64_t{head[6]} << 8) | (uint64_t{head[7]} << 16) |
         (uint64_t{head[8]} << 24);
}

Error invalid_archive(archive* a) {
  return Error{"Invalid backup archive format: " + reader_text(a).text + kInvalidArchiveAdvice};
}

}  // namespace

Result<std::string> zip_one_file(const std::string& file_path, std::string_view entry_name,
                                 SystemTime modified) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_path, ec);
  if (ec) return Error{ec.message()};
  // No ZIP64: libzip would add it for a larger entry, and nothing that reads
  // these archives back is allowed to unpack more.
  if (size > kMaxEntryBytes) return Error{kTooLargeText};

  zip_error_t error;
  zip_error_init(&error);
  ZipSource buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) return zip_error_text(&error);
  zip_source_keep(buffer.get());  // survives zip_close so the bytes can be read
  ZipArchive za(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (!za) {
    zip_source_free(buffer.get());  // the reference that zip_open_from_source did not take
    return zip_error_text(&error);
  }
  zip_error_fini(&error);

  zip_source_t* file = zip_source_file_create(file_path.c_str(), 0, -1, zip_get_error(za.get()));
  if (file == nullptr) return zip_error_text(za.get());
  const std::string name(entry_name);
  const zip_int64_t index = zip_file_add(za.get(), name.c_str(), file, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(file);
    return zip_error_text(za.get());
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  const DosTime dos = to_dos_time(modified);
  if (zip_set_file_compression(za.get(), entry, ZIP_CM_DEFLATE, 6) < 0 ||
      zip_file_set_external_attributes(za.get(), entry, 0, ZIP_OPSYS_UNIX, 0100755u << 16) < 0 ||
      zip_file_set_dostime(za.get(), entry, dos.time, dos.date, 0) < 0) {
    return zip_error_text(za.get());
  }
  if (zip_close(za.get()) < 0) return zip_error_text(za.get());
  (void)za.release();  // zip_close freed it
  return read_buffer(buffer.get());
}

Status unzip_entry_to_file(std::string_view bytes, std::string_view entry_name,
                           const std::string& out_path) {
  ArchiveReader a(archive_read_new());
  if (!a) return Error{std::string("Invalid backup archive format: out of memory")};
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return invalid_archive(a.get());
  }

  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) return Error{kEntryMissingText};
    if (r < ARCHIVE_WARN) return invalid_archive(a.get());
    const char* name = archive_entry_pathname(entry);
    if (name != nullptr && entry_name == name) break;
  }
  if (archive_entry_is_encrypted(entry)) return Error{kEncryptedEntryText};
  if (declared_lzma_dictionary(bytes, entry_name) > kMaxDictionaryBytes) {
    return Error{kDictionaryTooLargeText};
  }
  if (archive_entry_size_is_set(entry) &&
      static_cast<uint64_t>(archive_entry_size(entry)) > kMaxEntryBytes) {
    return Error{kUnpackTooLargeText};
  }

  File out(std::fopen(out_path.c_str(), "wb"));
  if (!out) return Error{std::strerror(errno)};
  char chunk[8192];
  uint64_t written = 0;
  for (;;) {
    const la_ssize_t got = archive_read_data(a.get(), chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (unsupported_method(a.get(), 9)) return Error{kDeflate64Text};
      if (unsupported_method(a.get(), -1)) return Error{kEntryMissingText};
      return Error{std::string(kDamagedArchivePrefix) + reader_text(a.get()).text};
    }
    written += static_cast<uint64_t>(got);
    if (written > kMaxEntryBytes) return Error{kUnpackTooLargeText};
    if (std::fwrite(chunk, 1, static_cast<size_t>(got), out.get()) != static_cast<size_t>(got)) {
      return Error{std::strerror(errno)};
    }
  }
  if (std::fflush(out.get()) != 0) return Error{std::strerror(errno)};
  return Status::Ok();
}

}  // namespace qs::backup
