// Commands of the cloud-drive copy: sign-in, link, unlink and upload. They
// act on this terminal's own link, so the network does not serve them.
#include <utility>

#include "commands/command_table.h"
#include "db/database.h"
#include "gdrive/link.h"
#include "gdrive/sign_in.h"
#include "gdrive/upload.h"

namespace qs::commands {
namespace {

struct LinkGdriveArgs {
  std::string code;
  std::optional<std::string> redirect_uri;
};

struct UploadBackupArgs {
  std::string filename;
};

}  // namespace

template <>
struct RecordSpec<LinkGdriveArgs> {
  using R = LinkGdriveArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::code>("code"), field<&R::redirect_uri>("redirect_uri").page_key("redirectUri"));
};

template <>
struct RecordSpec<UploadBackupArgs> {
  using R = UploadBackupArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(field<&R::filename>("filename"));
};

namespace {

// Runs `body` on a connection to the command's database, closed on return.
template <class Body>
auto on_database(const InvokeContext& ctx, Body body)
    -> decltype(body(std::declval<db::Connection&>())) {
  auto conn = db::Connection::open(ctx.db_path);
  if (!conn.ok()) return conn.error();
  return body(*conn);
}

Result<std::string> run_get_auth_url(const InvokeContext& ctx, NoArgs) {
  return gdrive::get_gdrive_auth_url(ctx.db_path, gdrive::drive_config());
}

Result<std::string> run_link(const InvokeContext& ctx, LinkGdriveArgs a) {
  return on_database(ctx, [&](db::Connection& conn) {
    return gdrive::link_gdrive_account(conn, a.code, a.redirect_uri, gdrive::drive_config());
  });
}

Status run_unlink(const InvokeContext& ctx, NoArgs) {
  return on_database(ctx, [](db::Connection& conn) { return gdrive::unlink_gdrive_account(conn); });
}

Result<std::string> run_upload(const InvokeContext& ctx, UploadBackupArgs a) {
  return on_database(ctx, [&](db::Connection& conn) {
    return gdrive::upload_backup_to_gdrive(conn, ctx.db_path, a.filename, gdrive::drive_config());
  });
}

constexpr CommandRow kRows[] = {
    page_only<NoArgs, run_get_auth_url>("get_gdrive_auth_url", "dbPath"),
    page_only<LinkGdriveArgs, run_link>("link_gdrive_account", "dbPath"),
    page_only<NoArgs, run_unlink>("unlink_gdrive_account", "dbPath"),
    page_only<UploadBackupArgs, run_upload>("upload_backup_to_gdrive", "dbPath"),
};

}  // namespace

std::span<const CommandRow> gdrive_rows() { return kRows; }

}  // namespace qs::commands
