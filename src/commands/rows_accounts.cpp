// Commands of settings, accounts, first-run set-up and the audit log.
#include "commands/command_table.h"
#include "db/audit_log.h"
#include "db/settings.h"
#include "users/accounts.h"
#include "users/first_run.h"
#include "users/login.h"

namespace qs::commands {
namespace {

struct CompleteSetupArgs {
  db::SettingsMap settings;
  std::string admin_name;
  std::string admin_password;
};

struct LoginArgs {
  std::string username;
  std::string password;
};

struct ChangeUserPasswordArgs {
  int64_t id = 0;
  std::string new_password_cleartext;
};

struct UpdateSettingArgs {
  std::string key;
  std::string value;
};

struct UpdateSettingsArgs {
  db::SettingsMap settings;
};

struct SaveCompanyLogoArgs {
  std::string base64_data;
};

struct ListAuditLogsArgs {
  int64_t limit = 0;
  int64_t offset = 0;
};

// The std::type_identity parameter carries only a type, so a description is chosen without
// building a record. Argument-dependent lookup finds these overloads through the template
// argument, which is why they stand in the same namespace as their structs.
constexpr auto describe_record(std::type_identity<CompleteSetupArgs>) {
  using R = CompleteSetupArgs;
  // The page's camelCase keys are given as page keys only, not as aliases, so the record's own
  // keys stay admin_name and admin_password.
  return record<R>("Args", field<&R::settings>("settings"),
                   field<&R::admin_name>("admin_name").page_key("adminName"),
                   field<&R::admin_password>("admin_password").page_key("adminPassword"));
}

constexpr auto describe_record(std::type_identity<LoginArgs>) {
  using R = LoginArgs;
  return record<R>("Args", field<&R::username>("username"), field<&R::password>("password"));
}

constexpr auto describe_record(std::type_identity<ChangeUserPasswordArgs>) {
  using R = ChangeUserPasswordArgs;
  // The camelCase key is both page key and alias, so either spelling fills the field. A record
  // that carries both spellings is refused as giving the field twice.
  return record<R>("Args", field<&R::id>("id"),
                   field<&R::new_password_cleartext>("new_password_cleartext")
                       .page_key("newPasswordCleartext")
                       .alias("newPasswordCleartext"));
}

constexpr auto describe_record(std::type_identity<UpdateSettingArgs>) {
  using R = UpdateSettingArgs;
  return record<R>("Args", field<&R::key>("key"), field<&R::value>("value"));
}

constexpr auto describe_record(std::type_identity<UpdateSettingsArgs>) {
  using R = UpdateSettingsArgs;
  return record<R>("Args", field<&R::settings>("settings"));
}

constexpr auto describe_record(std::type_identity<SaveCompanyLogoArgs>) {
  using R = SaveCompanyLogoArgs;
  return record<R>(
      "Args", field<&R::base64_data>("base64_data").page_key("base64Data").alias("base64Data"));
}

constexpr auto describe_record(std::type_identity<ListAuditLogsArgs>) {
  using R = ListAuditLogsArgs;
  // The cap is attached to limit alone; offset has none. The struct lists its own two fields
  // because args_record would add limit without a cap.
  return record<R>("Args", field<&R::limit>("limit").network_limit(kMaxNetworkListRows),
                   field<&R::offset>("offset"));
}

// The functions from here on hand the call's connection and the arguments to the users or db layer
// and return its result unchanged. The second parameter has to match the argument type named in
// the function's row of kRows, which is NoArgs for a command without arguments.
Result<bool> run_is_first_run(Call& call, NoArgs) { return users::is_first_run(call.conn()); }

Status run_complete_setup(Call& call, CompleteSetupArgs a) {
  return users::complete_setup(call.conn(), a.settings, a.admin_name, a.admin_password);
}

Result<users::LoginResult> run_login(Call& call, LoginArgs a) {
  return users::login(call.conn(), a.username, a.password);
}

Result<std::vector<users::User>> run_list_users(Call& call, NoArgs) {
  return users::list_users(call.conn());
}

// CreateUserInput is itself the argument record, as UpdateUserInput is below, so a new field for
// either belongs with that type in the users layer and not in this list of structs.
Status run_create_user(Call& call, users::CreateUserInput a) {
  return users::create_user(call.conn(), a);
}

Status run_update_user(Call& call, users::UpdateUserInput a) {
  return users::update_user(call.conn(), a);
}

Status run_change_user_password(Call& call, ChangeUserPasswordArgs a) {
  return users::change_user_password(call.conn(), a.id, a.new_password_cleartext);
}

Result<db::SettingsMap> run_get_settings(Call& call, NoArgs) {
  return db::get_settings(call.conn());
}

// The sealed drive tokens are written by the drive's own link and upload: a
// value set through the settings commands would be stored in the clear and
// then sent to the drive as a token.
Status refuse_secret_setting(std::string_view key) {
  // Only the key is looked at, so even an empty value is refused for a secret setting.
  if (!db::is_secret_setting(key)) return Status::Ok();
  return make_error("Setting " + std::string(key) + " cannot be changed from the settings");
}

Status run_update_setting(Call& call, UpdateSettingArgs a) {
  // QS_TRY returns the refusal at once, so update_setting is not reached for a secret key.
  QS_TRY(refuse_secret_setting(a.key));
  return db::update_setting(call.conn(), a.key, a.value);
}

Status run_update_settings(Call& call, UpdateSettingsArgs a) {
  // Every key is checked before anything is written: one secret key among three entries refuses
  // the whole call, and the other two are not stored either. Checking and writing in a single loop
  // would lose that.
  for (const auto& entry : a.settings) QS_TRY(refuse_secret_setting(entry.first));
  return db::update_settings(call.conn(), a.settings);
}

Status run_save_company_logo(Call& call, SaveCompanyLogoArgs a) {
  return db::save_company_logo(call.conn(), a.base64_data);
}

Result<std::vector<db::AuditLogRow>> run_list_audit_logs(Call& call, ListAuditLogsArgs a) {
  return db::list_audit_logs(call.conn(), a.limit, a.offset);
}

// Each row ties an argument type and a function, fixed at compile time, to the command's name, its
// transaction kind and who may call it. The rows that create, change or save use Tx::kWrite, so a
// function that starts to write needs its row changed as well. is_first_run and login are asked
// before anyone has signed in and therefore have open access.
constexpr CommandRow kRows[] = {
    command<NoArgs, run_is_first_run>("is_first_run", "dbState", Tx::kRead, open_access()),
    command<CompleteSetupArgs, run_complete_setup>("complete_setup", "dbState", Tx::kWrite,
                                                   admin()),
    command<LoginArgs, run_login>("login", "dbState", Tx::kRead, open_access()),
    command<NoArgs, run_list_users>("list_users", "dbState", Tx::kRead, admin()),
    command<users::CreateUserInput, run_create_user>("create_user", "dbState", Tx::kWrite, admin()),
    command<users::UpdateUserInput, run_update_user>("update_user", "dbState", Tx::kWrite, admin()),
    command<ChangeUserPasswordArgs, run_change_user_password>("change_user_password", "dbState",
                                                              Tx::kWrite, admin()),
    command<NoArgs, run_get_settings>("get_settings", "dbPath", Tx::kRead, open_access()),
    command<UpdateSettingArgs, run_update_setting>("update_setting", "dbPath", Tx::kWrite, admin()),
    command<UpdateSettingsArgs, run_update_settings>("update_settings", "dbPath", Tx::kWrite,
                                                     admin()),
    command<SaveCompanyLogoArgs, run_save_company_logo>("save_company_logo", "dbPath", Tx::kWrite,
                                                        admin()),
    command<ListAuditLogsArgs, run_list_audit_logs>("list_audit_logs", "dbPath", Tx::kRead,
                                                    admin()),
};

}  // namespace

// The span points into kRows, which lives as long as the program, so a caller may keep it without
// copying the rows.
std::span<const CommandRow> account_rows() { return kRows; }

}  // namespace qs::commands
