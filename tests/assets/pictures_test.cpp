// Checks the pictures the page and the catalogue refer to: every stored
// picture path names a real 256x256 WebP file, the garment folder holds
// exactly the pictures of the mapping the drawing script renders, and the
// icons and favicons are images of their stated sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "db/builtin_catalogue.h"
#include "support/initialized_database.h"

namespace qs {
namespace {

namespace fs = std::filesystem;

// The build must define QS_SOURCE_DIR as a string literal; the pictures are read from the source
// tree.
const fs::path kAssets = fs::path(QS_SOURCE_DIR) / "assets";
// Stored picture paths are page paths with this start. Dropping it leaves the file name inside the
// garments folder.
constexpr std::string_view kGarmentPrefix = "/assets/garments/";

// A missing file gives an empty string, which the size readers below reject for being too short,
// so missing and damaged files fail the same way.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts at the last byte and shifts down to the first: the bytes FF 00 00 give 255. The cast
// stops a negative char from filling the upper bits. The caller must make sure that the bytes
// exist and that count is at most 4.
uint32_t little_endian(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

uint32_t big_endian(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

struct Size {
  uint32_t width;
  uint32_t height;
  bool operator==(const Size&) const = default;
};

// Canvas size of a WebP file in any of its three forms; nullopt when the
// bytes are not a WebP picture.
std::optional<Size> webp_size(const std::string& b) {
  // Thirty bytes cover the furthest read of the three branches, bytes 27 to 29, so no further
  // length check is needed.
  if (b.size() < 30 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WEBP") != 0) return {};
  const std::string chunk = b.substr(12, 4);
  // The extended form stores each side less one in three bytes: 255 means 256.
  if (chunk == "VP8X") return Size{little_endian(b, 24, 3) + 1, little_endian(b, 27, 3) + 1};
  // The lossless form packs both sides, less one, into 14 bits each after its signature byte. For
  // 256x256 the bits are 0x3FC0FF: the low 14 give 255, the next 14 also 255.
  if (chunk == "VP8L" && static_cast<uint8_t>(b[20]) == 0x2f) {
    const uint32_t bits = little_endian(b, 21, 4);
    return Size{(bits & 0x3fff) + 1, (bits >> 14 & 0x3fff) + 1};
  }
  // The lossy form stores the sides as they are, without the one taken off. The mask drops the two
  // upper bits of each field, which hold a scaling hint. The chunk name ends in a space.
  if (chunk == "VP8 " && b.compare(23, 3, "\x9d\x01\x2a") == 0) {
    return Size{little_endian(b, 26, 2) & 0x3fff, little_endian(b, 28, 2) & 0x3fff};
  }
  return {};
}

std::optional<Size> png_size(const std::string& b) {
  // After the 8-byte signature come the length and name of the header chunk, then width at 16 and
  // height at 20, so 24 bytes are enough.
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
  return Size{big_endian(b, 16), big_endian(b, 20)};
}

// The picture names of the mapping, in file order.
std::vector<std::string> mapping_names() {
  std::ifstream in(kAssets / "src" / "garment-pictures.tsv");
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and comments carry no picture. Of the tab-separated fields only the first two
    // are used, name and kind; later ones are ignored.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, kind;
    std::getline(fields, name, '\t');
    std::getline(fields, kind, '\t');
    EXPECT_TRUE(fs::is_regular_file(kAssets / "src" / "garments" / (kind + ".svg")))
        << name << " uses kind " << kind << " without a drawing";
    names.push_back(name);
  }
  return names;
}

// A failed ASSERT leaves only this function, so the calling loop goes on and reports other bad
// pictures too. The callers' SCOPED_TRACE adds the item code to the message.
void expect_garment_picture(const std::string& image_path) {
  ASSERT_EQ(image_path.rfind(kGarmentPrefix, 0), 0u) << image_path;
  const fs::path file = kAssets / "garments" / image_path.substr(kGarmentPrefix.size());
  const std::optional<Size> size = webp_size(read_file(file));
  ASSERT_TRUE(size.has_value()) << image_path << " is missing or not a WebP picture";
  EXPECT_EQ(*size, (Size{256, 256})) << image_path;
}

TEST(GarmentPictures, EverySeedItemPictureExists) {
  for (const db::SeedItem& item : db::builtin_items()) {
    SCOPED_TRACE(std::string(item.item_code));
    expect_garment_picture(std::string(item.image_path));
  }
}

class StartedCataloguePictures : public qs::testing::InitializedDatabaseTest {};

TEST_F(StartedCataloguePictures, EveryPictureAfterStartUpExists) {
  auto stmt = db::Statement::prepare(conn(), "SELECT item_code, image_path FROM items");
  ASSERT_TRUE(stmt.ok()) << stmt.error().text;
  int rows = 0;
  while (stmt->step().value()) {
    SCOPED_TRACE(stmt->get_text(0).value());
    expect_garment_picture(stmt->get_text(1).value());
    ++rows;
  }
  // Without a fixed count an empty table would pass, as the loop would check nothing.
  EXPECT_EQ(rows, 123);
}

TEST(GarmentPictures, FolderHoldsExactlyTheMappedPictures) {
  const std::vector<std::string> names = mapping_names();
  const std::set<std::string> mapped(names.begin(), names.end());
  // The set drops repeated names, so the sizes differ if the mapping lists one twice.
  EXPECT_EQ(mapped.size(), names.size()) << "a picture is listed twice";
  EXPECT_EQ(mapped.size(), 125u);

  std::set<std::string> on_disk;
  for (const auto& entry : fs::directory_iterator(kAssets / "garments")) {
    on_disk.insert(entry.path().filename().string());
  }
  std::set<std::string> expected;
  for (const std::string& name : mapped) expected.insert(name + ".webp");
  // Comparing whole sets catches both a mapped picture without a file and a file left over in the
  // folder.
  EXPECT_EQ(on_disk, expected);

  int numbered = 0, with_word = 0;
  for (const std::string& name : mapped) {
    // "item_" and three more characters make 8; the longer form has an underscore at index 8 and
    // at least one character after it. With 110 and 13 of these, the two plain names checked last
    // complete the 125.
    if (name.size() == 8 && name.rfind("item_", 0) == 0) ++numbered;
    if (name.size() > 9 && name.rfind("item_", 0) == 0 && name[8] == '_') ++with_word;
  }
  EXPECT_EQ(numbered, 110);
  EXPECT_EQ(with_word, 13);
  EXPECT_TRUE(mapped.count("tshirt") && mapped.count("trousers"));
}

TEST(ApplicationIcons, AreSquarePngsOfTheirSizes) {
  for (const uint32_t size : {32u, 128u, 256u}) {
    const std::string name = "icon-" + std::to_string(size) + ".png";
    EXPECT_EQ(png_size(read_file(kAssets / "icons" / name)), (Size{size, size})) << name;
  }
  EXPECT_EQ(png_size(read_file(kAssets / "favicon.png")), (Size{256, 256}));

  const std::string ico = read_file(kAssets / "favicon.ico");
  // Stops before the count at bytes 4 and 5 is read from a missing or cut-off file.
  ASSERT_GE(ico.size(), 6u);
  // The length is given because the header contains zero bytes, at which a plain literal would
  // end.
  EXPECT_EQ(ico.compare(0, 4, std::string("\0\0\1\0", 4)), 0) << "not an icon file";
  EXPECT_EQ(little_endian(ico, 4, 2), 4u) << "icon sizes 16, 32, 48 and 64";
}

}  // namespace
}  // namespace qs
