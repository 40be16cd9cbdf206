#include "backup/backup_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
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
#include "backup/temp_file.h"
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

// The archive libzip writes, as a source over the open file `fd`: libzip
// writes it from the start, then goes back to each entry's local header to
// put in its sizes and checksum, so the writes go to their places through
// the process's FileSteps. Read as an empty archive: the file starts empty
// and is written whole.
class ArchiveSink {
 public:
  explicit ArchiveSink(int fd) : fd_(fd) { zip_error_init(&error_); }
  ~ArchiveSink() { zip_error_fini(&error_); }
  ArchiveSink(const ArchiveSink&) = delete;
  ArchiveSink& operator=(const ArchiveSink&) = delete;

  static zip_int64_t call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<ArchiveSink*>(self)->answer(data, length, cmd);
  }

 private:
  zip_int64_t fail(int zip_error, int system_error) {
    zip_error_set(&error_, zip_error, system_error);
    return -1;
  }

  zip_int64_t answer(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = 0;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
      }
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_TELL:
      case ZIP_SOURCE_FREE:
      case ZIP_SOURCE_COMMIT_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        return 0;
      case ZIP_SOURCE_SEEK:
        return zip_source_seek_compute_offset(0, 0, data, length, &error_) < 0 ? -1 : 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_BEGIN_WRITE:
        at_ = 0;
        end_ = 0;
        return 0;
      case ZIP_SOURCE_WRITE: {
        if (::lseek(fd_, static_cast<off_t>(at_), SEEK_SET) < 0) return fail(ZIP_ER_SEEK, errno);
        const std::string_view bytes(static_cast<const char*>(data), length);
        if (const int err = file_steps().write(fd_, bytes); err != 0) {
          return fail(ZIP_ER_WRITE, err);
        }
        at_ += length;
        end_ = std::max(end_, at_);
        return static_cast<zip_int64_t>(length);
      }
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t to = zip_source_seek_compute_offset(at_, end_, data, length, &error_);
        if (to < 0) return -1;
        at_ = static_cast<zip_uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(at_);
      default:
        return fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

  int fd_;
  zip_uint64_t at_ = 0;   // where the next write goes
  zip_uint64_t end_ = 0;  // the archive's size so far
  zip_error_t error_;
};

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

// Reads `count` bytes of `file` at `at` into `to`: how many it read (fewer
// only at the file's end), or -1 with errno set.
ssize_t read_at(const RegularFile& file, uint64_t at, void* to, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(file.fd.get(), static_cast<char*>(to) + got, count - got,
                              static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// An entry as libzip reads it from the central directory, with its
// compressed bytes, untouched, open to be read a piece at a time (LZMA and
// XZ entries only).
struct RawEntry {
  Codec codec = Codec::kOther;
  bool encrypted = false;
  bool named_twice = false;
  uint32_t crc = 0;
  uint64_t size = 0;             // uncompressed, as declared
  uint64_t compressed_size = 0;  // of `data`
  // Members go in reverse: the entry's data, then the archive.
  ZipArchive archive;
  std::unique_ptr<zip_file_t, ZipFileClose> data;
};

// A libzip source reading `file` through a descriptor of its own, whose
// position libzip alone moves (libarchive reads the file at its places
// beside it); null, with `error` set, when none could be made.
zip_source_t* file_source(const RegularFile& file, zip_error_t* error) {
  const int own = ::fcntl(file.fd.get(), F_DUPFD_CLOEXEC, 0);
  std::FILE* stream = own < 0 ? nullptr : ::fdopen(own, "rb");
  if (stream == nullptr) {
    if (own >= 0) ::close(own);
    zip_error_set(error, ZIP_ER_OPEN, errno);
    return nullptr;
  }
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, error);
  if (source == nullptr) std::fclose(stream);
  return source;
}

// The entry named `entry_name`; nullopt when libzip cannot open the archive
// or read the entry.
std::optional<RawEntry> raw_entry(const RegularFile& archive, std::string_view entry_name) {
  RawEntry raw;
  zip_error_t error;
  zip_error_init(&error);
  ZipSource source(file_source(archive, &error));
  zip_error_fini(&error);
  if (!source) return std::nullopt;
  raw.archive.reset(zip_open_from_source(source.get(), ZIP_RDONLY, nullptr));
  if (!raw.archive) return std::nullopt;
  (void)source.release();  // the archive owns it now
  zip_t* za = raw.archive.get();
  const std::string name(entry_name);
  const zip_int64_t index = zip_name_locate(za, name.c_str(), ZIP_FL_ENC_RAW);
  zip_stat_t st;
  if (index < 0 || zip_stat_index(za, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0) {
    return std::nullopt;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    const char* other = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (i != index && other != nullptr && entry_name == other) raw.named_twice = true;
  }
  raw.codec = (st.valid & ZIP_STAT_COMP_METHOD) ? codec_of_method(st.comp_method) : Codec::kOther;
  raw.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
  raw.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
  raw.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  if (raw.codec == Codec::kOther || raw.encrypted) return raw;
  // Compressed bytes can only be bytes of the archive.
  if (!(st.valid & ZIP_STAT_COMP_SIZE) || st.comp_size > archive.size) return std::nullopt;
  raw.compressed_size = st.comp_size;
  raw.data.reset(zip_fopen_index(za, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED));
  if (!raw.data) return std::nullopt;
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
  static constexpr size_t kHeaderBytes = kDatabaseHeaderBytes;
  static constexpr std::string_view kMagic = kDatabaseMagic;

  explicit DatabaseSink(File out) : out_(std::move(out)) {}

  static Error failed(int err) {
    return Error{std::string("Failed to write restored database file: ") + std::strerror(err)};
  }

  Status check_header() {
    const size_t magic = std::min(head_.size(), kMagic.size());
    if (head_.compare(0, magic, kMagic.substr(0, magic)) != 0) return Error{kNotBackupText};
    if (head_.size() < kHeaderBytes) return Status::Ok();
    const std::optional<DatabaseHeader> header = read_database_header(head_);
    if (!header || header->declared_bytes == 0) return Error{kUndeclaredSizeText};
    limit_ = std::min(header->declared_bytes, kMaxEntryBytes);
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
// later part of the data is bounded as surely as the first. The compressed
// bytes are read a piece at a time.
Status decode_lzma(RawEntry& raw, DatabaseSink& sink) {
  // The decoder's own tables come on top of the dictionary.
  constexpr uint64_t kMemoryLimit = kMaxDictionaryBytes + (uint64_t{1} << 20);
  const Error damaged{std::string(kDamagedArchivePrefix) +
                      "Lzma library error: Corrupted input data"};
  lzma_stream strm = LZMA_STREAM_INIT;
  std::string alone;  // for LZMA: the header liblzma's .lzma decoder reads
  lzma_ret ret = LZMA_OK;
  if (raw.codec == Codec::kLzma) {
    // Version (2 bytes), properties size (2 bytes, 5), the properties
    // (lc/lp/pb, then the dictionary size), then the data.
    char head[9];
    if (raw.compressed_size < sizeof head ||
        zip_fread(raw.data.get(), head, sizeof head) != static_cast<zip_int64_t>(sizeof head) ||
        head[2] != 5 || head[3] != 0) {
      return Error{kUnreadablePropertiesText};
    }
    alone.assign(head + 4, 5);
    for (int i = 0; i < 8; ++i) alone += static_cast<char>((raw.size >> (8 * i)) & 0xff);
    ret = lzma_alone_decoder(&strm, kMemoryLimit);
  } else {
    // The stream header alone takes 12 bytes.
    if (raw.compressed_size < 12) return Error{kUnreadablePropertiesText};
    ret = lzma_stream_decoder(&strm, kMemoryLimit, LZMA_CONCATENATED);
  }
  if (ret != LZMA_OK) {
    return Error{std::string(kDamagedArchivePrefix) + "lzma initialization failed"};
  }
  const std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> owned(&strm, lzma_end);
  strm.next_in = reinterpret_cast<const uint8_t*>(alone.data());
  strm.avail_in = alone.size();
  lzma_action action = LZMA_RUN;
  uint32_t crc = 0;
  const std::unique_ptr<uint8_t[]> input(new uint8_t[65536]);
  uint8_t chunk[65536];
  for (;;) {
    if (strm.avail_in == 0 && action == LZMA_RUN) {
      const zip_int64_t got = zip_fread(raw.data.get(), input.get(), 65536);
      if (got < 0) return damaged;
      if (got == 0) action = LZMA_FINISH;
      strm.next_in = input.get();
      strm.avail_in = static_cast<size_t>(got);
    }
    strm.next_out = chunk;
    strm.avail_out = sizeof chunk;
    ret = lzma_code(&strm, action);
    const size_t produced = sizeof chunk - strm.avail_out;
    crc = lzma_crc32(chunk, produced, crc);
    QS_TRY(sink.write(reinterpret_cast<const char*>(chunk), produced));
    if (ret == LZMA_STREAM_END) break;
    if (ret == LZMA_OK) continue;
    if (ret == LZMA_MEMLIMIT_ERROR) return Error{kDictionaryTooLargeText};
    if (ret == LZMA_FORMAT_ERROR || ret == LZMA_OPTIONS_ERROR) {
      return Error{kUnreadablePropertiesText};
    }
    if (ret == LZMA_BUF_ERROR) {
      return Error{std::string(kDamagedArchivePrefix) + "the compressed data ends too early"};
    }
    return damaged;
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

// libarchive's view of an archive file, read a piece at a time at its
// places with pread.
class ArchiveFileView {
 public:
  explicit ArchiveFileView(const RegularFile& file) : file_(file) {}

  static la_ssize_t read(archive* a, void* self, const void** piece) {
    auto* view = static_cast<ArchiveFileView*>(self);
    const ssize_t n = read_at(view->file_, view->at_, view->piece_.get(), kPiece);
    if (n < 0) {
      archive_set_error(a, errno, "%s", std::strerror(errno));
      return -1;
    }
    view->at_ += static_cast<uint64_t>(n);
    *piece = view->piece_.get();
    return n;
  }
  static la_int64_t seek(archive*, void* self, la_int64_t offset, int whence) {
    auto* view = static_cast<ArchiveFileView*>(self);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(view->at_)
                                              : static_cast<int64_t>(view->file_.size);
    if (base + offset < 0) return ARCHIVE_FATAL;
    view->at_ = static_cast<uint64_t>(base + offset);
    return static_cast<la_int64_t>(view->at_);
  }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  const RegularFile& file_;
  uint64_t at_ = 0;
  std::unique_ptr<char[]> piece_{new char[kPiece]};
};

// A reader of the ZIP archive `file` through its central directory; `view`
// must outlive it.
Result<ArchiveReader> open_reader(ArchiveFileView& view) {
  ArchiveReader a(archive_read_new());
  if (!a) return Error{std::string("Invalid backup archive format: out of memory")};
  archive_read_support_format_zip_seekable(a.get());
  archive_read_set_callback_data(a.get(), &view);
  archive_read_set_read_callback(a.get(), &ArchiveFileView::read);
  archive_read_set_seek_callback(a.get(), &ArchiveFileView::seek);
  if (archive_read_open1(a.get()) != ARCHIVE_OK) return invalid_archive(a.get());
  return a;
}

}  // namespace

std::optional<DatabaseHeader> read_database_header(std::string_view head) {
  if (head.size() < kDatabaseHeaderBytes || !head.starts_with(kDatabaseMagic)) return std::nullopt;
  const auto big_endian = [head](size_t at) {
    return (uint32_t{static_cast<unsigned char>(head[at])} << 24) |
           (uint32_t{static_cast<unsigned char>(head[at + 1])} << 16) |
           (uint32_t{static_cast<unsigned char>(head[at + 2])} << 8) |
           uint32_t{static_cast<unsigned char>(head[at + 3])};
  };
  // The page size (1 stands for 65536), and the page count, which SQLite
  // trusts only while the change counter equals the version-valid-for
  // number, as every write of page 1 since 2010 leaves them.
  const uint32_t raw_size =
      (uint32_t{static_cast<unsigned char>(head[16])} << 8) | static_cast<unsigned char>(head[17]);
  DatabaseHeader header;
  header.page_size = raw_size == 1 ? 65536 : raw_size;
  if (header.page_size < 512 || header.page_size > 65536 ||
      (header.page_size & (header.page_size - 1)) != 0) {
    return std::nullopt;
  }
  if (big_endian(24) == big_endian(92)) header.declared_bytes = header.page_size * big_endian(28);
  return header;
}

Status zip_one_file(const RegularFile& file, std::string_view entry_name, SystemTime modified,
                    int out) {
  // No ZIP64: libzip would add it for a larger entry, and nothing that reads
  // these archives back is allowed to unpack more.
  if (file.size > kMaxEntryBytes) return Error{kTooLargeText};

  ArchiveSink sink(out);
  zip_error_t error;
  zip_error_init(&error);
  ZipSource target(zip_source_function_create(ArchiveSink::call, &sink, &error));
  if (!target) return zip_error_text(&error);
  ZipArchive za(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
  if (!za) return zip_error_text(&error);
  (void)target.release();  // the archive owns it now
  zip_error_fini(&error);

  zip_source_t* source = file_source(file, zip_get_error(za.get()));
  if (source == nullptr) return zip_error_text(za.get());
  const std::string name(entry_name);
  const zip_int64_t index = zip_file_add(za.get(), name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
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
  return Status::Ok();
}

Status unzip_entry_to_file(const RegularFile& archive, std::string_view entry_name,
                           const std::string& out_path) {
  // One pass over the names first: with the name twice, which entry one
  // reader or another takes is not certain.
  {
    ArchiveFileView view(archive);
    QS_ASSIGN_OR_RETURN(ArchiveReader a, open_reader(view));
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
  ArchiveFileView view(archive);
  QS_ASSIGN_OR_RETURN(ArchiveReader a, open_reader(view));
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
  std::optional<RawEntry> raw = raw_entry(archive, entry_name);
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
