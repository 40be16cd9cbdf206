#include "platform/linux/print.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "platform/linux/gobject_ptr.h"

namespace qs::platform {
namespace {

app::Paper a4() { return *app::paper_for_print(*parse_json(R"({"form":"a4"})")); }

}  // namespace

PagePrinter::PagePrinter() : next_(a4()) {}

void PagePrinter::attach(WebKitWebView* view, GtkWindow* parent, std::string print_folder) {
  parent_ = parent;
  print_folder_ = std::move(print_folder);
  g_signal_connect(view, "print", G_CALLBACK(on_print), this);
}

gboolean PagePrinter::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
  static_cast<PagePrinter*>(self)->print(operation);
  return TRUE;  // handled: WebKit shows no dialog of its own
}

void PagePrinter::print(WebKitPrintOperation* operation) {
  const app::Paper paper = std::exchange(next_, a4());
  std::unique_ptr<GtkPaperSize, ReleaseWith<gtk_paper_size_free>> size(
      paper.name == "A4" ? gtk_paper_size_new(GTK_PAPER_NAME_A4)
                         : gtk_paper_size_new_custom("sudvance-form", paper.name.c_str(),
                                                     paper.width_mm, paper.height_mm, GTK_UNIT_MM));
  const GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
  gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_paper_size_and_default_margins(setup.get(), size.get());
  if (paper.zero_margins) {
    gtk_page_setup_set_top_margin(setup.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup.get(), 0, GTK_UNIT_MM);
  }
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_paper_size(settings.get(), size.get());
  gtk_print_settings_set_orientation(settings.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
  webkit_print_operation_set_page_setup(operation, setup.get());

  if (print_folder_.empty()) {
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_run_dialog(operation, parent_);
    return;
  }
  // Tests: the file printer, no dialog.
  ++printed_;
  const std::string file =
      (std::filesystem::path(print_folder_) / ("print-" + std::to_string(printed_) + ".pdf"))
          .string();
  const GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  webkit_print_operation_set_print_settings(operation, settings.get());
  // WebKit drops its reference when the signal returns; the job runs on.
  g_object_ref(operation);
  g_signal_connect(operation, "finished",
                   G_CALLBACK(+[](WebKitPrintOperation* op, gpointer) { g_object_unref(op); }),
                   nullptr);
  webkit_print_operation_print(operation);
}

}  // namespace qs::platform
