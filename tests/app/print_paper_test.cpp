#include "app/print_paper.h"

#include <gtest/gtest.h>

namespace qs::app {
namespace {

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
  for (const char* payload : {R"({"form":"A4"})", R"({"form":7})", R"({})", R"([])", "null"}) {
    auto paper = paper_for_print(*parse_json(payload));
    ASSERT_FALSE(paper.ok()) << payload;
    EXPECT_EQ(paper.error().text, "Unknown print form");
  }
}

}  // namespace
}  // namespace qs::app
