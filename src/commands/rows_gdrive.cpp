// Commands of the cloud-drive copy: sign-in, link, unlink and upload. They
// act on this terminal's own link, so they are served to the page only. The
// link and the upload talk to the provider for seconds: they run without a
// unit of work of the runner, so no transaction is held across the network.
#include "commands/command_table.h"
#include "gdrive/link.h"
#include "gdrive/sign_in.h"
#include "gdrive/upload.h"

namespace qs::commands {
namespace {

struct LinkGdriveArgs {
  std::string code;
  std::optional<std::string> redirect_uri;
};
constexpr auto describe_record(std::type_identity<LinkGdriveArgs>) {
  using R = LinkGdriveArgs;
  return record<R>("Args", field<&R::code>("code"), field<&R::redirect_uri>("redirect_uri"));
}

struct UploadBackupArgs {
  std::string filename;
};
constexpr auto describe_record(std::type_identity<UploadBackupArgs>) {
  using R = UploadBackupArgs;
  return record<R>("Args", field<&R::filename>("filename"));
}

Result<std::string> get_gdrive_auth_url(Call& call, NoArgs) {
  return gdrive::get_gdrive_auth_url(call.db_path(), gdrive::drive_config());
}

Result<std::string> link_gdrive_account(Call& call, LinkGdriveArgs a) {
  return gdrive::link_gdrive_account(call.conn(), a.code, a.redirect_uri, gdrive::drive_config());
}

Status unlink_gdrive_account(Call& call, NoArgs) {
  return gdrive::unlink_gdrive_account(call.conn());
}

Result<std::string> upload_backup_to_gdrive(Call& call, UploadBackupArgs a) {
  return gdrive::upload_backup_to_gdrive(call.conn(), call.db_path(), a.filename,
                                         gdrive::drive_config());
}

constexpr CommandRow kRows[] = {
    page_command<NoArgs, get_gdrive_auth_url>("get_gdrive_auth_url", "dbPath", Tx::kNone, admin()),
    page_command<LinkGdriveArgs, link_gdrive_account>("link_gdrive_account", "dbPath", Tx::kNone,
                                                      admin()),
    page_command<NoArgs, unlink_gdrive_account>("unlink_gdrive_account", "dbPath", Tx::kWrite,
                                                admin()),
    long_file_work(page_command<UploadBackupArgs, upload_backup_to_gdrive>(
        "upload_backup_to_gdrive", "dbPath", Tx::kNone, admin())),
};

}  // namespace

std::span<const CommandRow> gdrive_rows() { return kRows; }

}  // namespace qs::commands
