#include "shell/shell_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/identity.h"
#include "core/utf8.h"

namespace qs::shell {
namespace {

Error os_error(int err) {
  return Error{std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"};
}

// Closes the descriptor on every return.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Status write_bytes(const std::string& path, std::string_view bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return os_error(errno);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> make_decode_table() {
  std::array<uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  return table;
}
constexpr std::array<uint8_t, 256> kDecode = make_decode_table();

Error invalid_symbol(size_t offset, unsigned char c) {
  return Error{"Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + "."};
}

}  // namespace

std::string get_app_version() { return kAppVersion; }

Result<std::string> read_app_text_file(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return os_error(errno);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (!is_valid_utf8(text)) return Error{"stream did not contain valid UTF-8"};
  return text;
}

Status write_text_to_path(const std::string& path, std::string_view content) {
  return write_bytes(path, content);
}

Status write_app_text_file(const std::string& path, std::string_view content) {
  return write_text_to_path(path, content);
}

Status write_text_file(const std::string& path, std::string_view content) {
  return write_text_to_path(path, content);
}

Result<std::string> decode_base64_strict(std::string_view in) {
  const size_t n = in.size();
  const size_t rem = n % 4;
  // A lone trailing symbol: name a stray character (a line end, say) first.
  if (rem == 1) {
    const auto last = static_cast<unsigned char>(in[n - 1]);
    if (last != '=' && kDecode[last] == kInvalid) return invalid_symbol(n - 1, last);
  }
  // Whole groups of four before the last group, which may carry padding.
  const size_t whole = n < 4 ? 0 : n - rem - (rem == 0 ? 4 : 0);
  std::string out;
  out.reserve(n / 4 * 3 + 3);
  for (size_t i = 0; i < whole; i += 4) {
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      if (kDecode[c] == kInvalid) return invalid_symbol(i + k, c);
      group = (group << 6) | kDecode[c];
    }
    out.push_back(static_cast<char>(group >> 16));
    out.push_back(static_cast<char>(group >> 8));
    out.push_back(static_cast<char>(group));
  }

  size_t morsels = 0, padding = 0, first_padding = 0;
  unsigned char last_symbol = 0;
  uint32_t values[4] = {0, 0, 0, 0};
  for (size_t k = 0; whole + k < n; ++k) {
    const auto c = static_cast<unsigned char>(in[whole + k]);
    if (c == '=') {
      if (k < 2) return invalid_symbol(whole + k, c);
      if (padding == 0) first_padding = k;
      ++padding;
      continue;
    }
    if (padding > 0) return invalid_symbol(whole + first_padding, '=');
    if (kDecode[c] == kInvalid) return invalid_symbol(whole + k, c);
    last_symbol = c;
    values[morsels++] = kDecode[c];
  }
  if (n > 0 && morsels < 2)
    return Error{"Invalid input length: " + std::to_string(whole + morsels)};
  if ((padding + morsels) % 4 != 0) return Error{"Invalid padding"};
  if (morsels == 0) return out;

  const uint32_t bits = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
  const size_t out_bytes = morsels - 1;  // 2 symbols give 1 byte, 3 give 2, 4 give 3
  // Bits the last symbol carries beyond the output bytes must be zero.
  const uint32_t unused = bits & ((1u << (24 - out_bytes * 8)) - 1);
  if (unused != 0) {
    return Error{"Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                 std::to_string(whole + morsels - 1) + "."};
  }
  for (size_t b = 0; b < out_bytes; ++b) out.push_back(static_cast<char>(bits >> (16 - 8 * b)));
  return out;
}

Status write_binary_file(const std::string& path, std::string_view data) {
  if (const size_t comma = data.find(','); comma != std::string_view::npos) {
    data.remove_prefix(comma + 1);
  }
  QS_ASSIGN_OR_RETURN(auto bytes, decode_base64_strict(data));
  return write_bytes(path, bytes);
}

}  // namespace qs::shell
