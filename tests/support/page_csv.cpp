/*
 * Builds the expected CSV text in memory and reads an exported file back for comparison.
 */
#include "support/page_csv.h"

#include <fstream>
#include <iterator>

#include "core/csv_text.h"

namespace qs::testing {

std::string page_csv(const std::vector<std::vector<std::string>>& lines) {
  std::string csv;
  for (const auto& cells : lines) {
    if (!csv.empty()) csv += "\r\n";
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) csv += ',';
      csv += '"';
      // The guard runs before the quoting, so any character it adds lands inside the quotes; a"b
      // becomes "a""b".
      for (const char c : csv_cell_text(cells[i])) {
        if (c == '"') csv += '"';
        csv += c;
      }
      csv += '"';
    }
  }
  return csv;
}

std::string file_text(const std::filesystem::path& path) {
  // Binary mode keeps CR LF pairs untranslated.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qs::testing
