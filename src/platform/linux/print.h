// Printing of the page's forms on Linux. WebKitGTK ignores the page's @page
// size and margins: the page first names the form it prints ("print.paper",
// app/print_paper.h), and the web view's print request (window.print()) is
// answered here with that paper — 80 mm wide receipts and 75 mm labels as
// long as their content, A4 for invoices and reports, none with margins of
// its own (the page lays out its margins) — in the system print dialog. The paper named applies to
// the next print only; a print the page did not announce gets A4.
//
// The dialog opens with the settings of the last print that went ahead
// (the printer above all), kept in a file across runs. Printed to a file,
// a document goes to the user's documents folder under its own name
// ("Receipt-ORD-000012.pdf"), never over a file that is there.
//
// Thread safety: main thread only, like the web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

#include "app/print_paper.h"
#include "platform/linux/gobject_ptr.h"

namespace qs::platform {

class PagePrinter {
 public:
  PagePrinter();
  PagePrinter(const PagePrinter&) = delete;
  PagePrinter& operator=(const PagePrinter&) = delete;

  // Answers the print requests of `view`, with its dialogs over `parent`,
  // remembering the print settings in `settings_file`. `print_folder`: for
  // tests, prints each job without a dialog to a PDF in that folder, named
  // as it would be in the documents folder; empty in the program.
  void attach(WebKitWebView* view, GtkWindow* parent, std::string print_folder,
              std::filesystem::path settings_file);
  // The paper of the next print.
  void set_paper(app::Paper paper) { next_ = std::move(paper); }

 private:
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  void print(WebKitPrintOperation* operation);
  // Keeps the settings of a print that went ahead for the next dialog.
  void remember(GtkPrintSettings* used);

  std::string print_folder_;
  std::filesystem::path settings_file_;
  GtkWindow* parent_ = nullptr;
  app::Paper next_;
  GObjectPtr<GtkPrintSettings> remembered_;
};

}  // namespace qs::platform
