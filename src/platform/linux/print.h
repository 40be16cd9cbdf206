// Printing of the page's forms on Linux. WebKitGTK ignores the page's @page
// size and margins: the page first names the form it prints ("print.paper",
// app/print_paper.h), and the web view's print request (window.print()) is
// answered here with that paper — 80 mm wide receipts and 75 mm labels as
// long as their content, A4 for invoices and reports, none with margins of
// its own (the page lays out its margins) — in the system print dialog. The paper named applies to
// the next print only; a print the page did not announce gets A4.
//
// Thread safety: main thread only, like the web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/print_paper.h"

namespace qs::platform {

class PagePrinter {
 public:
  PagePrinter();
  PagePrinter(const PagePrinter&) = delete;
  PagePrinter& operator=(const PagePrinter&) = delete;

  // Answers the print requests of `view`, with its dialogs over `parent`.
  // `print_folder`: for tests, prints each job to the next
  // "<folder>/print-<n>.pdf" without a dialog; empty in the program.
  void attach(WebKitWebView* view, GtkWindow* parent, std::string print_folder);
  // The paper of the next print.
  void set_paper(app::Paper paper) { next_ = std::move(paper); }

 private:
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  void print(WebKitPrintOperation* operation);

  std::string print_folder_;
  GtkWindow* parent_ = nullptr;
  app::Paper next_;
  int printed_ = 0;
};

}  // namespace qs::platform
