// The shell's own commands: the version, the file helpers and the window
// buttons. The seven that act on this machine's files and window are served
// to the page only.
#include "app/shell_commands.h"
#include "commands/command_table.h"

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

}  // namespace

template <>
struct RecordSpec<PathArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<PathArgs>(field<&PathArgs::path>("path"));
};

template <>
struct RecordSpec<WriteTextArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<WriteTextArgs>(
      field<&WriteTextArgs::path>("path"), field<&WriteTextArgs::content>("content"));
};

template <>
struct RecordSpec<WriteBinaryArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<WriteBinaryArgs>(
      field<&WriteBinaryArgs::path>("path"),
      field<&WriteBinaryArgs::base64_data>("base64_data").page_key("base64Data"));
};

namespace {

Result<std::string> get_app_version_command(const InvokeContext&, NoArgs) {
  return app::get_app_version();
}

Result<std::string> read_app_text_file(const InvokeContext&, PathArgs args) {
  return app::read_app_text_file(args.path);
}

Status write_app_text_file(const InvokeContext&, WriteTextArgs args) {
  return app::write_app_text_file(args.path, args.content);
}

Status write_text_file(const InvokeContext&, WriteTextArgs args) {
  return app::write_text_file(args.path, args.content);
}

Status write_binary_file(const InvokeContext&, WriteBinaryArgs args) {
  return app::write_binary_file(args.path, args.base64_data);
}

// The window commands act on the calling window and never fail; without a
// window (the test host) they do nothing.
Status close_app_window(const InvokeContext& ctx, NoArgs) {
  if (ctx.window != nullptr) ctx.window->request_close();
  return Status::Ok();
}

Status minimize_app_window(const InvokeContext& ctx, NoArgs) {
  if (ctx.window != nullptr) ctx.window->minimize();
  return Status::Ok();
}

Status toggle_maximize_app_window(const InvokeContext& ctx, NoArgs) {
  if (ctx.window != nullptr) ctx.window->toggle_maximize();
  return Status::Ok();
}

constexpr CommandRow kRows[] = {
    served<NoArgs, get_app_version_command>("get_app_version"),
    page_only<PathArgs, read_app_text_file>("read_app_text_file"),
    page_only<WriteTextArgs, write_app_text_file>("write_app_text_file"),
    page_only<WriteTextArgs, write_text_file>("write_text_file"),
    page_only<WriteBinaryArgs, write_binary_file>("write_binary_file"),
    page_only<NoArgs, close_app_window>("close_app_window"),
    page_only<NoArgs, minimize_app_window>("minimize_app_window"),
    page_only<NoArgs, toggle_maximize_app_window>("toggle_maximize_app_window"),
};

}  // namespace

std::span<const CommandRow> shell_rows() { return kRows; }

}  // namespace qs::commands
