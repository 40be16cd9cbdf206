// Shared pieces of the benchmark programs: run timings and a scratch folder.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qs::bench {

struct Timing {
  double min_ms;
  double median_ms;
  double max_ms;
  double p99_ms;  // the 99th percentile (nearest rank)
};

// Requires a non-empty list.
inline Timing summarize(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const size_t p99 = std::min(ms.size() - 1, (ms.size() * 99 + 99) / 100 - 1);
  return {ms.front(), ms[ms.size() / 2], ms.back(), ms[p99]};
}

inline void print(const char* what, const Timing& t, size_t runs) {
  std::printf("%-28s runs %3zu  min %8.2f ms  median %8.2f ms  max %8.2f ms\n", what, runs,
              t.min_ms, t.median_ms, t.max_ms);
}

// A new folder under the system's temporary folder, removed with its contents
// when the object goes. `ok()` is false when it could not be made.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qs-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !dir_.empty(); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

}  // namespace qs::bench
