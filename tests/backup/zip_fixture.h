// ZIP archives for tests, built by hand around data compressed by each
// method's own library, so the program's reader is checked against archives
// it did not write. No extra fields.
#pragma once

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qs::testing {

enum class ZipMethod : uint16_t {
  kStored = 0,
  kDeflate = 8,
  kDeflate64 = 9,
  kBzip2 = 12,
  kLzma = 14,
  kZstd = 93,
  kXz = 95,
};

inline std::string raw_deflate(std::string_view data, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

inline std::string compress_for(ZipMethod method, std::string_view data) {
  switch (method) {
    case ZipMethod::kStored:
      return std::string(data);
    case ZipMethod::kDeflate:
      return raw_deflate(data, 6);
    case ZipMethod::kDeflate64:
      // Stored Deflate blocks read the same under Deflate64: a genuine
      // Deflate64 entry without needing a Deflate64 writer.
      return raw_deflate(data, 0);
    case ZipMethod::kBzip2: {
      std::string out(data.size() + data.size() / 100 + 600, '\0');
      auto size = static_cast<unsigned int>(out.size());
      if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                   static_cast<unsigned int>(data.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("bzip2");
      }
      out.resize(size);
      return out;
    }
    case ZipMethod::kLzma: {
      // Method 14: LZMA SDK version (2 bytes), properties size (2 bytes, 5),
      // the properties, then raw LZMA1 data ending with its end marker.
      lzma_options_lzma options;
      lzma_lzma_preset(&options, 6);
      lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
      uint8_t props[5];
      if (lzma_properties_encode(&filters[0], props) != LZMA_OK) throw std::runtime_error("props");
      std::string out(data.size() + data.size() / 2 + 1024, '\0');
      size_t pos = 0;
      if (lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                 data.size(), reinterpret_cast<uint8_t*>(out.data()), &pos,
                                 out.size()) != LZMA_OK) {
        throw std::runtime_error("lzma");
      }
      out.resize(pos);
      return std::string("\x10\x02\x05\x00", 4) + std::string(reinterpret_cast<char*>(props), 5) +
             out;
    }
    case ZipMethod::kXz: {
      std::string out(lzma_stream_buffer_bound(data.size()), '\0');
      size_t pos = 0;
      if (lzma_easy_buffer_encode(
              6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
              data.size(), reinterpret_cast<uint8_t*>(out.data()), &pos, out.size()) != LZMA_OK) {
        throw std::runtime_error("xz");
      }
      out.resize(pos);
      return out;
    }
    case ZipMethod::kZstd: {
      std::string out(ZSTD_compressBound(data.size()), '\0');
      const size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
      if (ZSTD_isError(size)) throw std::runtime_error("zstd");
      out.resize(size);
      return out;
    }
  }
  throw std::runtime_error("method");
}

inline void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
inline void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

struct ZipEntryOptions {
  std::string name = "laundry.db";
  ZipMethod method = ZipMethod::kDeflate;
  bool corrupt_crc = false;
  // Marked as encrypted with WinZip's AES (method 99 and its extra field),
  // as another archiver writes it under a password.
  bool aes = false;
  // For kLzma: the dictionary size the properties declare instead of the
  // encoder's.
  std::optional<uint32_t> lzma_dictionary;
  // The compressed data as it stands, instead of `data` compressed.
  std::optional<std::string> packed;
  // The compressed size the central directory declares instead of the
  // real one.
  std::optional<uint32_t> central_compressed_size;
};

// `data` as one XZ stream whose first block header declares the LZMA2
// dictionary byte `dictionary_byte` (40: 4 GiB - 1) instead of the
// encoder's; the header's check is made anew, so only the size is wrong.
inline std::string xz_with_dictionary(std::string_view data, uint8_t dictionary_byte) {
  std::string xz = compress_for(ZipMethod::kXz, data);
  // Stream header (12 bytes), then the block header: its size byte, flags
  // (filter count - 1, whether the sizes follow), the sizes as varints, then
  // each filter's id, properties size and properties, padding, CRC-32.
  const size_t header = 12;
  const size_t size = (static_cast<unsigned char>(xz[header]) + 1) * 4;
  const auto flags = static_cast<unsigned char>(xz[header + 1]);
  size_t at = header + 2;
  auto skip_varint = [&] {
    while (static_cast<unsigned char>(xz[at++]) & 0x80) {
    }
  };
  if (flags & 0x40) skip_varint();
  if (flags & 0x80) skip_varint();
  if ((flags & 3) != 0 || xz[at] != 0x21 || xz[at + 1] != 1) {
    throw std::runtime_error("unexpected xz block header");
  }
  xz[at + 2] = static_cast<char>(dictionary_byte);
  const uint32_t crc =
      lzma_crc32(reinterpret_cast<const uint8_t*>(xz.data() + header), size - 4, 0);
  for (int i = 0; i < 4; ++i) {
    xz[header + size - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
  }
  return xz;
}

struct ZipEntry {
  std::string data;
  ZipEntryOptions options;
};

// An archive holding `entries` in order.
inline std::string make_zip_of(const std::vector<ZipEntry>& entries) {
  std::string zip;
  std::string central;
  for (const ZipEntry& entry : entries) {
    const std::string_view data = entry.data;
    const ZipEntryOptions& options = entry.options;
    std::string packed = options.packed ? *options.packed : compress_for(options.method, data);
    if (options.lzma_dictionary) {
      // After the version (2 bytes), properties size (2) and lc/lp/pb (1).
      for (int i = 0; i < 4; ++i) {
        packed[5 + i] = static_cast<char>((*options.lzma_dictionary >> (8 * i)) & 0xff);
      }
    }
    // AES extra field: vendor version 2, "AE", strength 3 (256 bits), the
    // method the data would have once decrypted.
    std::string extra;
    if (options.aes) {
      put16(extra, 0x9901);
      put16(extra, 7);
      put16(extra, 2);
      extra += "AE";
      extra += '\x03';
      put16(extra, static_cast<uint32_t>(options.method));
    }
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    if (options.corrupt_crc) crc ^= 0xdeadbeef;
    // Bit 1 for LZMA: the end marker is present; bit 0: encrypted.
    const uint16_t flags =
        (options.method == ZipMethod::kLzma ? 0x0002 : 0) | (options.aes ? 0x0001 : 0);
    const auto method = options.aes ? uint16_t{99} : static_cast<uint16_t>(options.method);
    auto common = [&](std::string& out, uint32_t compressed_size) {
      put16(out, 63);  // version needed
      put16(out, flags);
      put16(out, method);
      put16(out, 0);                         // time
      put16(out, (46 << 9) | (1 << 5) | 1);  // 2026-01-01
      put32(out, crc);
      put32(out, compressed_size);
      put32(out, static_cast<uint32_t>(data.size()));
      put16(out, static_cast<uint32_t>(options.name.size()));
      put16(out, static_cast<uint32_t>(extra.size()));
    };
    const auto local_offset = static_cast<uint32_t>(zip.size());
    put32(zip, 0x04034b50);
    common(zip, static_cast<uint32_t>(packed.size()));
    zip += options.name;
    zip += extra;
    zip += packed;
    put32(central, 0x02014b50);
    put16(central, (3 << 8) | 63);  // made by: Unix
    common(central, options.central_compressed_size.value_or(static_cast<uint32_t>(packed.size())));
    put16(central, 0);  // comment length
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0100644u << 16);
    put32(central, local_offset);
    central += options.name;
    central += extra;
  }
  const auto central_offset = static_cast<uint32_t>(zip.size());
  zip += central;
  put32(zip, 0x06054b50);
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, static_cast<uint32_t>(entries.size()));
  put16(zip, static_cast<uint32_t>(entries.size()));
  put32(zip, static_cast<uint32_t>(central.size()));
  put32(zip, central_offset);
  put16(zip, 0);
  return zip;
}

// One-entry archive holding `data` under `options`.
inline std::string make_zip(std::string_view data, const ZipEntryOptions& options = {}) {
  return make_zip_of({{std::string(data), options}});
}

}  // namespace qs::testing
