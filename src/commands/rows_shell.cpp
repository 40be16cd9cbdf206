// The shell's own commands: the version, the public tracking site's address,
// the file helpers and the window buttons. Those that act on this machine's
// files and window, and the tracking address (an installation value of this
// machine), are served to the page only.
#include "commands/command_table.h"
#include "core/install_values.h"
#include "shell/file_write_sessions.h"
#include "shell/shell_files.h"

namespace qs::commands {
namespace {

struct PathArgs {
  std::string path;
};

struct WriteTextArgs {
  std::string path;
  std::string content;
};

struct WriteBinaryArgs {
  std::string path;
  std::string base64_data;
};

// A file written in pieces (shell/file_write_sessions.h): its write's id,
// and the next piece's text.
struct FileWriteArgs {
  std::string session;
};

struct FilePieceArgs {
  std::string session;
  std::string text;
};

constexpr auto describe_record(std::type_identity<FileWriteArgs>) {
  using R = FileWriteArgs;
  return record<R>("Args", field<&R::session>("session"));
}

constexpr auto describe_record(std::type_identity<FilePieceArgs>) {
  using R = FilePieceArgs;
  return record<R>("Args", field<&R::session>("session"), field<&R::text>("text"));
}

constexpr auto describe_record(std::type_identity<PathArgs>) {
  using R = PathArgs;
  return record<R>("Args", field<&R::path>("path"));
}

constexpr auto describe_record(std::type_identity<WriteTextArgs>) {
  using R = WriteTextArgs;
  return record<R>("Args", field<&R::path>("path"), field<&R::content>("content"));
}

constexpr auto describe_record(std::type_identity<WriteBinaryArgs>) {
  using R = WriteBinaryArgs;
  return record<R>("Args", field<&R::path>("path"),
                   field<&R::base64_data>("base64_data").page_key("base64Data"));
}

Result<std::string> get_app_version_command(Call&, NoArgs) { return shell::get_app_version(); }

// The base of the order-tracking addresses that receipts and labels carry in
// their QR codes. It is the one installation value the page sees: it holds no
// secret, and receipts print it.
Result<std::string> get_tracking_base_url(Call&, NoArgs) {
  return install_values().tracking_base_url;
}

// The file commands take any path the page gives except the live database
// and its side files.
Result<std::string> read_app_text_file(Call& call, PathArgs args) {
  return shell::read_app_text_file(args.path, call.db_path());
}

Status write_app_text_file(Call& call, WriteTextArgs args) {
  return shell::write_app_text_file(args.path, args.content, call.db_path());
}

Status write_text_file(Call& call, WriteTextArgs args) {
  return shell::write_text_file(args.path, args.content, call.db_path());
}

Status write_binary_file(Call& call, WriteBinaryArgs args) {
  return shell::write_binary_file(args.path, args.base64_data, call.db_path());
}

// A file the page writes in pieces, at a path it chose like the writes
// above: opened, fed, then finished or cancelled.
Result<std::string> begin_file_write(Call& call, PathArgs args) {
  return shell::file_write_sessions().begin(args.path, call.db_path());
}

Status append_file_piece(Call&, FilePieceArgs args) {
  return shell::file_write_sessions().append(args.session, args.text);
}

Status finish_file_write(Call&, FileWriteArgs args) {
  return shell::file_write_sessions().finish(args.session);
}

Status abort_file_write(Call&, FileWriteArgs args) {
  shell::file_write_sessions().abort(args.session);
  return Status::Ok();
}

// The window commands act on the calling window and never fail; without a
// window (the test host) they do nothing.
Status close_app_window(Call& call, NoArgs) {
  if (call.window() != nullptr) call.window()->request_close();
  return Status::Ok();
}

Status minimize_app_window(Call& call, NoArgs) {
  if (call.window() != nullptr) call.window()->minimize();
  return Status::Ok();
}

Status toggle_maximize_app_window(Call& call, NoArgs) {
  if (call.window() != nullptr) call.window()->toggle_maximize();
  return Status::Ok();
}

constexpr CommandRow kRows[] = {
    command<NoArgs, get_app_version_command>("get_app_version", {}, Tx::kNone, open_access()),
    page_command<NoArgs, get_tracking_base_url>("get_tracking_base_url", {}, Tx::kNone,
                                                open_access()),
    page_command<PathArgs, read_app_text_file>("read_app_text_file", {}, Tx::kNone, staff()),
    page_file_write<WriteTextArgs, write_app_text_file>("write_app_text_file", staff()),
    page_file_write<WriteTextArgs, write_text_file>("write_text_file", staff()),
    page_file_write<WriteBinaryArgs, write_binary_file>("write_binary_file", staff()),
    page_command<PathArgs, begin_file_write>("begin_file_write", {}, Tx::kNone, staff()),
    page_command<FilePieceArgs, append_file_piece>("append_file_piece", {}, Tx::kNone, staff()),
    long_file_work(page_command<FileWriteArgs, finish_file_write>("finish_file_write", {},
                                                                  Tx::kNone, staff())),
    page_command<FileWriteArgs, abort_file_write>("abort_file_write", {}, Tx::kNone, staff()),
    page_command<NoArgs, close_app_window>("close_app_window", {}, Tx::kNone, staff()),
    page_command<NoArgs, minimize_app_window>("minimize_app_window", {}, Tx::kNone, staff()),
    page_command<NoArgs, toggle_maximize_app_window>("toggle_maximize_app_window", {}, Tx::kNone,
                                                     staff()),
};

}  // namespace

std::span<const CommandRow> shell_rows() { return kRows; }

}  // namespace qs::commands
