// How long a restore takes to refuse a ZIP archive whose laundry.db entry
// unpacks to 4 GiB: of zeros (no database at all), and of one genuine
// database page followed by zeros (more than its header declares). For
// Deflate, Zstandard and XZ the compressed data repeats one compressed
// chunk (a full flush, frames, streams), so the archives build in seconds;
// LZMA has no such form and is compressed whole, with the fast preset.
//
//   archive_bomb_bench [GiB]     (default 4)
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backup/backup_archive.h"
#include "core/durable_file.h"
#include "timing.h"

namespace qs::bench {
namespace {

constexpr uint64_t kChunk = uint64_t{64} << 20;

// A database header declaring one page of 4096 bytes, then zeros to fill
// the page.
std::string one_page_database() {
  std::string page(4096, '\0');
  page.replace(0, 16, std::string_view("SQLite format 3\0", 16));
  page[16] = 0x10;  // page size 4096
  page[18] = page[19] = 1;
  page[21] = 64, page[22] = 32, page[23] = 32;
  page[27] = page[95] = 1;  // change counter = version-valid-for = 1
  page[31] = 1;             // one page
  return page;
}

// `head` followed by zeros up to `chunk` bytes.
std::string chunk_with(std::string_view head, uint64_t chunk) {
  std::string data(chunk, '\0');
  data.replace(0, head.size(), head);
  return data;
}

std::string deflate_chunk(z_stream& z, const std::string& in, int flush) {
  std::string out(deflateBound(&z, in.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate");
  out.resize(out.size() - z.avail_out);
  return out;
}

// After a full flush the compressor starts afresh, so equal chunks give
// equal bytes.
std::string deflate_bomb(std::string_view head, uint64_t total) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  constexpr uint64_t kSmall = uint64_t{1} << 20;
  std::string out = deflate_chunk(z, chunk_with(head, kSmall), Z_FULL_FLUSH);
  const std::string again = deflate_chunk(z, std::string(kSmall, '\0'), Z_FULL_FLUSH);
  for (uint64_t done = kSmall; done < total; done += kSmall) out += again;
  out += deflate_chunk(z, std::string(), Z_FINISH);
  deflateEnd(&z);
  return out;
}

std::string zstd_frame(const std::string& in) {
  std::string out(ZSTD_compressBound(in.size()), '\0');
  const size_t size = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
  if (ZSTD_isError(size)) throw std::runtime_error("zstd");
  out.resize(size);
  return out;
}

std::string xz_stream(const std::string& in) {
  std::string out(lzma_stream_buffer_bound(in.size()), '\0');
  size_t pos = 0;
  if (lzma_easy_buffer_encode(
          0, LZMA_CHECK_CRC32, nullptr, reinterpret_cast<const uint8_t*>(in.data()), in.size(),
          reinterpret_cast<uint8_t*>(out.data()), &pos, out.size()) != LZMA_OK) {
    throw std::runtime_error("xz");
  }
  out.resize(pos);
  return out;
}

template <class Encode>
std::string repeated(std::string_view head, uint64_t total, Encode encode) {
  std::string out = encode(chunk_with(head, kChunk));
  const std::string again = encode(std::string(kChunk, '\0'));
  for (uint64_t done = kChunk; done < total; done += kChunk) out += again;
  return out;
}

// Method 14: version, properties size, properties, raw LZMA1 with its end
// marker.
std::string lzma_bomb(std::string_view head, uint64_t total) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 0);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint8_t props[5];
  if (lzma_properties_encode(&filters[0], props) != LZMA_OK) throw std::runtime_error("props");
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK) throw std::runtime_error("lzma");
  std::string out =
      std::string("\x10\x02\x05\x00", 4) + std::string(reinterpret_cast<char*>(props), 5);
  const std::string first = chunk_with(head, kChunk);
  const std::string zeros(kChunk, '\0');
  uint8_t buffer[1 << 16];
  for (uint64_t done = 0; done <= total; done += kChunk) {
    const bool last = done == total;
    const std::string& in = done == 0 ? first : zeros;
    strm.next_in = reinterpret_cast<const uint8_t*>(in.data());
    strm.avail_in = last ? 0 : in.size();
    for (;;) {
      strm.next_out = buffer;
      strm.avail_out = sizeof buffer;
      const lzma_ret ret = lzma_code(&strm, last ? LZMA_FINISH : LZMA_RUN);
      out.append(reinterpret_cast<char*>(buffer), sizeof buffer - strm.avail_out);
      if (ret == LZMA_STREAM_END) break;
      if (ret != LZMA_OK) throw std::runtime_error("lzma code");
      if (!last && strm.avail_in == 0) break;
    }
  }
  lzma_end(&strm);
  return out;
}

void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// One entry "laundry.db" of `method`, declaring `size` (cut to 32 bits) and
// a CRC of 0: the refusal comes long before the CRC is compared.
std::string zip_of(uint16_t method, const std::string& packed, uint64_t size) {
  auto common = [&](std::string& out) {
    put16(out, 63);
    put16(out, method == 14 ? 2 : 0);
    put16(out, method);
    put16(out, 0);
    put16(out, (46 << 9) | (1 << 5) | 1);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(packed.size()));
    put32(out, static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFEu)));
    put16(out, 10);
    put16(out, 0);
  };
  std::string zip;
  put32(zip, 0x04034b50);
  common(zip);
  zip += "laundry.db";
  zip += packed;
  const auto central = static_cast<uint32_t>(zip.size());
  put32(zip, 0x02014b50);
  put16(zip, (3 << 8) | 63);
  common(zip);
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, 0);
  put32(zip, 0100644u << 16);
  put32(zip, 0);
  zip += "laundry.db";
  const auto central_size = static_cast<uint32_t>(zip.size()) - central;
  put32(zip, 0x06054b50);
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, 1);
  put16(zip, 1);
  put32(zip, central_size);
  put32(zip, central);
  put16(zip, 0);
  return zip;
}

int run(uint64_t gib) {
  ScratchDir scratch;
  if (!scratch.ok()) return std::fprintf(stderr, "no scratch folder\n"), 1;
  const uint64_t total = gib << 30;
  const std::string page = one_page_database();
  std::printf("bombs of %llu GiB each\n", static_cast<unsigned long long>(gib));
  for (const bool with_header : {false, true}) {
    const std::string head = with_header ? page : std::string();
    const struct {
      const char* name;
      uint16_t method;
      std::string packed;
    } bombs[] = {
        {"deflate", 8, deflate_bomb(head, total)},
        {"zstd", 93, repeated(head, total, zstd_frame)},
        {"xz", 95, repeated(head, total, xz_stream)},
        {"lzma", 14, lzma_bomb(head, total)},
    };
    for (const auto& bomb : bombs) {
      const std::string zip = zip_of(bomb.method, bomb.packed, total);
      const std::string out = scratch.file("unpacked.db");
      const std::string zip_path = scratch.file("bomb.zip");
      {
        std::ofstream file(zip_path, std::ios::binary | std::ios::trunc);
        file.write(zip.data(), static_cast<std::streamsize>(zip.size()));
      }
      auto opened = open_regular_file(zip_path);
      if (!opened.ok() || !*opened) return std::fprintf(stderr, "no archive file\n"), 1;
      const auto start = std::chrono::steady_clock::now();
      const Status unpacked = backup::unzip_entry_to_file(**opened, "laundry.db", out);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      std::error_code ec;
      const auto written = std::filesystem::file_size(out, ec);
      std::printf("%-8s %-14s archive %7.1f KB  %s after %9.1f ms, %.1f MB written: %.60s\n",
                  bomb.name, with_header ? "page + zeros" : "zeros", zip.size() / 1024.0,
                  unpacked.ok() ? "ACCEPTED" : "refused", ms, ec ? 0.0 : written / 1048576.0,
                  unpacked.ok() ? "" : unpacked.error().text.c_str());
      std::filesystem::remove(out, ec);
      std::filesystem::remove(zip_path, ec);
    }
  }
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  return qs::bench::run(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 4);
}
