/*
 * Checks how a print request's JSON becomes paper and a document name, and how a path is found for
 * a PDF. paper_for_print is run over tables of payloads, giving either the paper with its name or
 * an error for an unknown form. The name is reduced to plain characters, and free_pdf_path then
 * picks a path by what already stands in the folder.
 */
#include "app/print_paper.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace qs::app {
namespace {

// A receipt's height is held between 10 and 5000 mm, so -5 gives 10 and 1e9 gives 5000. A missing
// height, or one sent as a string, falls back to 297. A4 ignores the height it is sent.
TEST(PaperForPrint, EachFormItsPaper) {
  const struct {
    const char* payload;
    double width, height;
    bool zero_margins;
  } cases[] = {
      {R"({"form":"receipt","heightMm":143})", 80, 143, true},
      {R"({"form":"receipt","heightMm":143.6})", 80, 143.6, true},
      {R"({"form":"receipt"})", 80, 297, true},
      {R"({"form":"receipt","heightMm":"12"})", 80, 297, true},
      {R"({"form":"receipt","heightMm":-5})", 80, 10, true},
      {R"({"form":"receipt","heightMm":1e9})", 80, 5000, true},
      {R"({"form":"label","heightMm":96})", 75, 96, true},
      {R"({"form":"a4","heightMm":12})", 210, 297, true},
  };
  for (const auto& c : cases) {
    auto paper = paper_for_print(*parse_json(c.payload));
    ASSERT_TRUE(paper.ok()) << c.payload;
    EXPECT_EQ(paper->width_mm, c.width) << c.payload;
    EXPECT_EQ(paper->height_mm, c.height) << c.payload;
    EXPECT_EQ(paper->zero_margins, c.zero_margins) << c.payload;
  }
}

TEST(PaperForPrint, RefusesOtherForms) {
  // The form is matched by exact case, so `A4` is refused where `a4` is taken. Payloads that are
  // not objects get the same error.
  for (const char* payload : {R"({"form":"A4"})", R"({"form":7})", R"({})", R"([])", "null"}) {
    auto paper = paper_for_print(*parse_json(payload));
    ASSERT_FALSE(paper.ok()) << payload;
    EXPECT_EQ(paper.error().text, "Unknown print form");
  }
}

// Leading dots and spaces are dropped and other unsuitable bytes each become an underscore:
// `../../.bashrc` loses its first two dots, then its slashes turn into `_.._.bashrc`. The four
// Arabic letters take eight bytes in UTF-8, hence eight underscores. A name with nothing left
// becomes `Print`.
TEST(PaperForPrint, NamesTheDocumentPlainly) {
  const struct {
    const char* payload;
    const char* name;
  } cases[] = {
      {R"({"form":"receipt","name":"Receipt-ORD-000012"})", "Receipt-ORD-000012"},
      {R"({"form":"a4","name":"Report-sales"})", "Report-sales"},
      {R"({"form":"a4"})", "Print"},
      {R"({"form":"a4","name":7})", "Print"},
      {R"({"form":"a4","name":""})", "Print"},
      {R"({"form":"a4","name":"../../.bashrc"})", "_.._.bashrc"},
      {R"({"form":"a4","name":"/etc/passwd"})", "_etc_passwd"},
      {R"({"form":"a4","name":"..."})", "Print"},
      {R"({"form":"a4","name":" .hidden "})", "hidden"},
      {R"({"form":"a4","name":"a\u0000b\\c"})", "a_b_c"},
      {R"({"form":"a4","name":"Invoice-سارة"})", "Invoice-________"},
  };
  for (const auto& c : cases) {
    auto paper = paper_for_print(*parse_json(c.payload));
    ASSERT_TRUE(paper.ok()) << c.payload;
    EXPECT_EQ(paper->document_name, c.name) << c.payload;
  }
  EXPECT_EQ(plain_document_name(std::string(300, 'x')), std::string(100, 'x'));
}

TEST(FreePdfPath, NeverNamesAnExistingFile) {
  testing::TempDir dir;
  const auto folder = dir.path();
  EXPECT_EQ(free_pdf_path(folder, "Receipt-ORD-000012"), folder / "Receipt-ORD-000012.pdf");
  std::ofstream(folder / "Receipt-ORD-000012.pdf") << "first";
  EXPECT_EQ(free_pdf_path(folder, "Receipt-ORD-000012"), folder / "Receipt-ORD-000012 (2).pdf");
  std::ofstream(folder / "Receipt-ORD-000012 (2).pdf") << "second";
  // The link points at nothing, so a check that follows links would call this name free; it must
  // still count as taken.
  std::filesystem::create_symlink("nowhere", folder / "Receipt-ORD-000012 (3).pdf");
  EXPECT_EQ(free_pdf_path(folder, "Receipt-ORD-000012"), folder / "Receipt-ORD-000012 (4).pdf");
}

}  // namespace
}  // namespace qs::app
