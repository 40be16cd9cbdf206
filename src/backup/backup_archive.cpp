#include "backup/backup_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "backup/restored_copy.h"
#include "core/durable_file.h"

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

// The decoder of an entry, as libarchive names the entry's method in its
// format name ("ZIP 6.3 (lzma)").
enum class Codec { kOther, kLzma, kXz };

Codec codec_named(const char* format_name) {
  const std::string_view name = format_name != nullptr ? format_name : "";
  if (name.ends_with("(lzma)")) return Codec::kLzma;
  if (name.ends_with("(xz)")) return Codec::kXz;
  return Codec::kOther;
}

Codec codec_of_method(uint16_t method) {
  if (method == ZIP_CM_LZMA) return Codec::kLzma;
  if (method == ZIP_CM_XZ) return Codec::kXz;
  return Codec::kOther;
}

// An entry as libzip reads it from the central directory: its compressed
// bytes, untouched.
struct RawEntry {
  Codec codec = Codec::kOther;
  bool encrypted = false;
  bool named_twice = false;
  uint32_t crc = 0;
  uint64_t size = 0;  // uncompressed, as declared
  std::string data;
};

// The entry named `entry_name`; nullopt when libzip cannot open the archive
// or read the entry.
std::optional<RawEntry> raw_entry(std::string_view bytes, std::string_view entry_name) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSource source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
  zip_error_fini(&error);
  if (!source) return std::nullopt;
  ZipArchive za(zip_open_from_source(source.get(), ZIP_RDONLY, nullptr));
  if (!za) return std::nullopt;
  (void)source.release();  // the archive owns it now
  const std::string name(entry_name);
  const zip_int64_t index = zip_name_locate(za.get(), name.c_str(), ZIP_FL_ENC_RAW);
  zip_stat_t st;
  if (index < 0 ||
      zip_stat_index(za.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0) {
    return std::nullopt;
  }
  RawEntry raw;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za.get(), 0); ++i) {
    const char* other = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (i != index && other != nullptr && entry_name == other) raw.named_twice = true;
  }
  raw.codec = (st.valid & ZIP_STAT_COMP_METHOD) ? codec_of_method(st.comp_method) : Codec::kOther;
  raw.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
  raw.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
  raw.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  if (raw.codec == Codec::kOther || raw.encrypted) return raw;
  // Compressed bytes can only be bytes of the archive.
  if (!(st.valid & ZIP_STAT_COMP_SIZE) || st.comp_size > bytes.size()) return std::nullopt;
  zip_file_t* file = zip_fopen_index(za.get(), static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
  if (file == nullptr) return std::nullopt;
  raw.data.resize(st.comp_size);
  const zip_int64_t got = zip_fread(file, raw.data.data(), raw.data.size());
  zip_fclose(file);
  if (got != static_cast<zip_int64_t>(raw.data.size())) return std::nullopt;
  return raw;
}

// Where the unpacked database goes. Refuses at once bytes that do not start
// with a SQLite header, and stops as soon as the output passes the size
// the header declares, so a crafted archive cannot fill the disk for
// minutes before it is refused.
class DatabaseSink {
 public:
  // The file is made new: whatever stands at `path` (a link planted there)
  // is refused, never written through.
  static Result<DatabaseSink> create(const std::string& path) {
    int fd = -1;
    if (const int err = create_new_file(path, fd); err != 0) return failed(err);
    File out(::fdopen(fd, "wb"));
    if (!out) {
      const int err = errno;
      ::close(fd);
      return failed(err);
    }
    return DatabaseSink(std::move(out));
  }

  Status write(const char* data, size_t size) {
    if (written_ < kHeaderBytes) {
      head_.append(data, std::min(size, kHeaderBytes - head_.size()));
      QS_TRY(check_header());
    }
    written_ += size;
    if (written_ > limit_) {
      return Error{limit_ == kMaxEntryBytes ? kUnpackTooLargeText : kBeyondDeclaredSizeText};
    }
    if (std::fwrite(data, 1, size, out_.get()) != size) return Error{std::strerror(errno)};
    return Status::Ok();
  }

  // SQLite takes an empty file for an empty database; anything else must
  // hold at least the header.
  Status finish() {
    if (written_ != 0 && written_ < kHeaderBytes) return Error{kNotBackupText};
    if (std::fflush(out_.get()) != 0) return Error{std::strerror(errno)};
    return Status::Ok();
  }

 private:
  static constexpr size_t kHeaderBytes = 100;
  static constexpr std::string_view kMagic{"SQLite format 3\0", 16};

  explicit DatabaseSink(File out) : out_(std::move(out)) {}

  static Error failed(int err) {
    return Error{std::string("Failed to write restored database file: ") + std::strerror(err)};
  }

  static uint32_t big_endian(std::string_view b, size_t at) {
    return (uint32_t{static_cast<unsigned char>(b[at])} << 24) |
           (uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
           (uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
           uint32_t{static_cast<unsigned char>(b[at + 3])};
  }

  Status check_header() {
    const size_t magic = std::min(head_.size(), kMagic.size());
    if (head_.compare(0, magic, kMagic.substr(0, magic)) != 0) return Error{kNotBackupText};
    if (head_.size() < kHeaderBytes) return Status::Ok();
    // The page size (1 stands for 65536), and the page count, which SQLite
    // trusts only while the change counter equals the version-valid-for
    // number, as every write of page 1 since 2010 leaves them.
    const uint32_t raw_size = (uint32_t{static_cast<unsigned char>(head_[16])} << 8) |
                              static_cast<unsigned char>(head_[17]);
    const uint64_t page_size = raw_size == 1 ? 65536 : raw_size;
    const uint32_t pages = big_endian(head_, 28);
    const bool size_valid = page_size >= 512 && page_size <= 65536 &&
                            (page_size & (page_size - 1)) == 0 && pages != 0 &&
                            big_endian(head_, 24) == big_endian(head_, 92);
    if (!size_valid) return Error{kUndeclaredSizeText};
    limit_ = std::min(page_size * pages, kMaxEntryBytes);
    return Status::Ok();
  }

  File out_;
  std::string head_;
  uint64_t written_ = 0;
  uint64_t limit_ = kMaxEntryBytes;
};

// Decodes an LZMA (method 14) or XZ (method 95) entry into `sink` with
// liblzma, whose decoder refuses a dictionary above the memory limit before
// it reserves it, for every block it meets: a dictionary declared by a
// later part of the data is bounded as surely as the first.
Status decode_lzma(const RawEntry& raw, DatabaseSink& sink) {
  // The decoder's own tables come on top of the dictionary.
  constexpr uint64_t kMemoryLimit = kMaxDictionaryBytes + (uint64_t{1} << 20);
  lzma_stream strm = LZMA_STREAM_INIT;
  std::string alone;  // for LZMA: the header liblzma's .lzma decoder reads
  lzma_ret ret = LZMA_OK;
  if (raw.codec == Codec::kLzma) {
    // Version (2 bytes), properties size (2 bytes, 5), the properties
    // (lc/lp/pb, then the dictionary size), then the data.
    if (raw.data.size() < 9 || raw.data[2] != 5 || raw.data[3] != 0) {
      return Error{kUnreadablePropertiesText};
    }
    alone = raw.data.substr(4, 5);
    for (int i = 0; i < 8; ++i) alone += static_cast<char>((raw.size >> (8 * i)) & 0xff);
    alone.append(raw.data, 9);
    ret = lzma_alone_decoder(&strm, kMemoryLimit);
  } else {
    // The stream header alone takes 12 bytes.
    if (raw.data.size() < 12) return Error{kUnreadablePropertiesText};
    ret = lzma_stream_decoder(&strm, kMemoryLimit, LZMA_CONCATENATED);
  }
  if (ret != LZMA_OK) {
    return Error{std::string(kDamagedArchivePrefix) + "lzma initialization failed"};
  }
  const std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> owned(&strm, lzma_end);
  const std::string_view input = raw.codec == Codec::kLzma ? alone : raw.data;
  strm.next_in = reinterpret_cast<const uint8_t*>(input.data());
  strm.avail_in = input.size();
  uint32_t crc = 0;
  uint8_t chunk[65536];
  for (;;) {
    strm.next_out = chunk;
    strm.avail_out = sizeof chunk;
    ret = lzma_code(&strm, LZMA_FINISH);
    const size_t produced = sizeof chunk - strm.avail_out;
    crc = lzma_crc32(chunk, produced, crc);
    QS_TRY(sink.write(reinterpret_cast<const char*>(chunk), produced));
    if (ret == LZMA_STREAM_END) break;
    if (ret == LZMA_OK) continue;
    if (ret == LZMA_MEMLIMIT_ERROR) return Error{kDictionaryTooLargeText};
    if (ret == LZMA_FORMAT_ERROR || ret == LZMA_OPTIONS_ERROR) {
      return Error{kUnreadablePropertiesText};
    }
    return Error{std::string(kDamagedArchivePrefix) +
                 (ret == LZMA_BUF_ERROR ? "the compressed data ends too early"
                                        : "Lzma library error: Corrupted input data")};
  }
  if (crc != raw.crc) {
    char text[64];
    std::snprintf(text, sizeof text, "ZIP bad CRC: 0x%lx should be 0x%lx",
                  static_cast<unsigned long>(crc), static_cast<unsigned long>(raw.crc));
    return Error{std::string(kDamagedArchivePrefix) + text};
  }
  return Status::Ok();
}

Error invalid_archive(archive* a) {
  return Error{"Invalid backup archive format: " + reader_text(a).text + kInvalidArchiveAdvice};
}

// A reader of the ZIP archive `bytes` through its central directory.
Result<ArchiveReader> open_reader(std::string_view bytes) {
  ArchiveReader a(archive_read_new());
  if (!a) return Error{std::string("Invalid backup archive format: out of memory")};
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return invalid_archive(a.get());
  }
  return a;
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
  // One pass over the names first: with the name twice, which entry one
  // reader or another takes is not certain.
  {
    QS_ASSIGN_OR_RETURN(ArchiveReader a, open_reader(bytes));
    int found = 0;
    for (archive_entry* entry = nullptr;;) {
      const int r = archive_read_next_header(a.get(), &entry);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) return invalid_archive(a.get());
      const char* name = archive_entry_pathname(entry);
      if (name != nullptr && entry_name == name) ++found;
    }
    if (found == 0) return Error{kEntryMissingText};
    if (found > 1) return Error{kDuplicateEntryText};
  }
  QS_ASSIGN_OR_RETURN(ArchiveReader a, open_reader(bytes));
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) return Error{kEntryMissingText};
    if (r < ARCHIVE_WARN) return invalid_archive(a.get());
    const char* name = archive_entry_pathname(entry);
    if (name != nullptr && entry_name == name) break;
  }
  if (archive_entry_is_encrypted(entry)) return Error{kEncryptedEntryText};
  if (archive_entry_size_is_set(entry) &&
      static_cast<uint64_t>(archive_entry_size(entry)) > kMaxEntryBytes) {
    return Error{kUnpackTooLargeText};
  }
  const Codec codec = codec_named(archive_format_name(a.get()));
  const std::optional<RawEntry> raw = raw_entry(bytes, entry_name);
  if (raw && raw->named_twice) return Error{kDuplicateEntryText};
  QS_ASSIGN_OR_RETURN(DatabaseSink sink, DatabaseSink::create(out_path));
  if (codec != Codec::kOther || (raw && raw->codec != Codec::kOther)) {
    // Both readers must see the same LZMA or XZ entry, whose bytes are
    // then decoded here under the memory limit.
    if (!raw || raw->codec != codec) return Error{kUnreadablePropertiesText};
    if (raw->encrypted) return Error{kEncryptedEntryText};
    QS_TRY(decode_lzma(*raw, sink));
    return sink.finish();
  }
  char chunk[8192];
  for (;;) {
    const la_ssize_t got = archive_read_data(a.get(), chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (unsupported_method(a.get(), 9)) return Error{kDeflate64Text};
      if (unsupported_method(a.get(), -1)) return Error{kEntryMissingText};
      return Error{std::string(kDamagedArchivePrefix) + reader_text(a.get()).text};
    }
    QS_TRY(sink.write(chunk, static_cast<size_t>(got)));
  }
  return sink.finish();
}

}  // namespace qs::backup
