// The paper of the page's printed forms. WebKitGTK ignores the page's @page
// size and margins, so before printing the page names the form it prints
// with the shell message "print.paper" and the platform layer prints on this
// paper.
//
// Thread safety: pure; callable from any thread.
#pragma once

#include <string>

#include "core/json_value.h"
#include "core/result.h"

namespace qs::app {

struct Paper {
  std::string name;  // the paper's name in the print dialog
  double width_mm = 210;
  double height_mm = 297;
  // The page lays out its own margins (a receipt's padding, an invoice
  // sheet's white border), so no paper adds any.
  bool zero_margins = true;
};

// Reads the payload of "print.paper": {"form": "receipt" | "label" | "a4",
// "heightMm": number}. A receipt is 80 mm wide and a label 75 mm, each as
// long as the measured height (kept within 10–5000 mm; 297 mm when missing),
// and "a4" is A4, all without margins. Fails with "Unknown print form" for
// any other form.
Result<Paper> paper_for_print(const JsonValue& payload);

}  // namespace qs::app
