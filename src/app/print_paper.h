// The paper of the page's printed forms. WebKitGTK ignores the page's @page
// size and margins, so before printing the page names the form it prints
// with the shell message "print.paper" and the platform layer prints on this
// paper.
//
// Thread safety: pure; callable from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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
  // The printed document's name, a plain file name without its extension
  // ("Receipt-ORD-000012"): the PDF's name when it is printed to a file.
  std::string document_name = "Print";
};

// Reads the payload of "print.paper": {"form": "receipt" | "label" | "a4",
// "heightMm": number, "name": text}; the name goes through
// plain_document_name(). A receipt is 80 mm wide and a label 75 mm, each as
// long as the measured height (kept within 10–5000 mm; 297 mm when missing),
// and "a4" is A4, all without margins. Fails with "Unknown print form" for
// any other form.
Result<Paper> paper_for_print(const JsonValue& payload);

// A document name the page gave, made a plain file name: letters, digits,
// blanks, '-', '_' and '.' are kept and anything else becomes '_', leading
// dots and blanks go, at most 100 bytes; "Print" when nothing is left. It
// can name no other folder, hidden file or device.
std::string plain_document_name(std::string_view name);

// "<folder>/<name>.pdf", or "<name> (2).pdf", "<name> (3).pdf", ... the
// first that does not exist yet, so a print never replaces another file.
// `name` must be plain (plain_document_name(); asserted).
std::filesystem::path free_pdf_path(const std::filesystem::path& folder, std::string_view name);

}  // namespace qs::app
