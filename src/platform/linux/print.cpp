#include "platform/linux/print.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "core/durable_file.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/user_folders.h"

#undef G_LOG_DOMAIN
#define G_LOG_DOMAIN "sudvance"

namespace qs::platform {
namespace {

app::Paper a4() { return *app::paper_for_print(*parse_json(R"({"form":"a4"})")); }

void set_output_file(GtkPrintSettings* settings, const std::filesystem::path& file) {
  const GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
}

}  // namespace

PagePrinter::PagePrinter() : next_(a4()) {}

void PagePrinter::attach(WebKitWebView* view, GtkWindow* parent, std::string print_folder,
                         std::filesystem::path settings_file) {
  parent_ = parent;
  print_folder_ = std::move(print_folder);
  settings_file_ = std::move(settings_file);
  // A missing or unreadable file: the dialog starts from GTK's defaults.
  remembered_.reset(gtk_print_settings_new_from_file(settings_file_.c_str(), nullptr));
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
  const GObjectPtr<GtkPrintSettings> settings(
      remembered_ ? gtk_print_settings_copy(remembered_.get()) : gtk_print_settings_new());
  gtk_print_settings_set_paper_size(settings.get(), size.get());
  gtk_print_settings_set_orientation(settings.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
  webkit_print_operation_set_page_setup(operation, setup.get());

  if (print_folder_.empty()) {
    // Offered when the user prints to a file: a new name each time.
    set_output_file(settings.get(), app::free_pdf_path(documents_folder(), paper.document_name));
    webkit_print_operation_set_print_settings(operation, settings.get());
    if (webkit_print_operation_run_dialog(operation, parent_) ==
        WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
      remember(webkit_print_operation_get_print_settings(operation));
    }
    return;
  }
  // Tests: the file printer, no dialog.
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  set_output_file(settings.get(), app::free_pdf_path(print_folder_, paper.document_name));
  webkit_print_operation_set_print_settings(operation, settings.get());
  // WebKit drops its reference when the signal returns; the job runs on.
  g_object_ref(operation);
  g_signal_connect(operation, "finished",
                   G_CALLBACK(+[](WebKitPrintOperation* op, gpointer) { g_object_unref(op); }),
                   nullptr);
  webkit_print_operation_print(operation);
}

void PagePrinter::remember(GtkPrintSettings* used) {
  if (used == nullptr) return;
  remembered_.reset(gtk_print_settings_copy(used));
  // The file and the paper belong to the one print; the printer and its
  // options are what the next print starts from.
  for (const char* key : {GTK_PRINT_SETTINGS_OUTPUT_URI, GTK_PRINT_SETTINGS_OUTPUT_DIR,
                          GTK_PRINT_SETTINGS_OUTPUT_BASENAME, GTK_PRINT_SETTINGS_PAPER_FORMAT,
                          GTK_PRINT_SETTINGS_PAPER_WIDTH, GTK_PRINT_SETTINGS_PAPER_HEIGHT}) {
    gtk_print_settings_unset(remembered_.get(), key);
  }
  // Written like every file of the program (core/durable_file.h), never
  // through whatever stands at the name.
  std::unique_ptr<GKeyFile, ReleaseWith<g_key_file_unref>> keys(g_key_file_new());
  gtk_print_settings_to_key_file(remembered_.get(), keys.get(), nullptr);
  gsize length = 0;
  const GCharPtr text(g_key_file_to_data(keys.get(), &length, nullptr));
  if (const int err = write_file_durably(settings_file_, std::string_view(text.get(), length));
      err != 0) {
    g_warning("print settings not kept: %s", g_strerror(err));
  }
}

}  // namespace qs::platform
