// Commands of settings, accounts, first-run set-up and the audit log.
#include "commands/command_table.h"
#include "db/audit_log.h"
#include "db/settings.h"
#include "users/accounts.h"
#include "users/first_run.h"
#include "users/login.h"

namespace qs::users {

void to_json(nlohmann::ordered_json& j, const User& u) {
  j = nlohmann::ordered_json{
      {"id", u.id},       {"name", u.name}, {"username", u.username},   {"mobile", u.mobile},
      {"email", u.email}, {"role", u.role}, {"is_active", u.is_active}, {"is_system", u.is_system}};
}

void to_json(nlohmann::ordered_json& j, const LoginResult& r) {
  j = nlohmann::ordered_json{{"id", r.id},
                             {"username", r.username},
                             {"role", r.role},
                             {"name", r.name},
                             {"phone", r.phone}};
}

}  // namespace qs::users

namespace qs::db {

void to_json(nlohmann::ordered_json& j, const AuditLogRow& r) {
  j = nlohmann::ordered_json{{"id", r.id},
                             {"action", r.action},
                             {"entity_type", r.entity_type},
                             {"entity_id", r.entity_id},
                             {"user_id", r.user_id},
                             {"username", r.username},
                             {"details", r.details},
                             {"created_at", r.created_at}};
}

}  // namespace qs::db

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

}  // namespace

template <>
struct RecordSpec<CompleteSetupArgs> {
  using R = CompleteSetupArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::settings>("settings"), field<&R::admin_name>("admin_name").page_key("adminName"),
      field<&R::admin_password>("admin_password").page_key("adminPassword"));
};

template <>
struct RecordSpec<LoginArgs> {
  using R = LoginArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::username>("username"), field<&R::password>("password"));
};

template <>
struct RecordSpec<users::CreateUserInput> {
  using R = users::CreateUserInput;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::name>("name"), field<&R::username>("username"),
      field<&R::password_cleartext>("password_cleartext").page_key("passwordCleartext"),
      field<&R::mobile>("mobile"), field<&R::email>("email"), field<&R::role>("role"));
};

template <>
struct RecordSpec<users::UpdateUserInput> {
  using R = users::UpdateUserInput;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::id>("id"), field<&R::name>("name"), field<&R::mobile>("mobile"),
                   field<&R::email>("email"), field<&R::role>("role"),
                   field<&R::is_active>("is_active").page_key("isActive"));
};

template <>
struct RecordSpec<ChangeUserPasswordArgs> {
  using R = ChangeUserPasswordArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::id>("id"), field<&R::new_password_cleartext>("new_password_cleartext")
                                            .page_key("newPasswordCleartext")
                                            .alias("newPasswordCleartext"));
};

template <>
struct RecordSpec<UpdateSettingArgs> {
  using R = UpdateSettingArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(field<&R::key>("key"), field<&R::value>("value"));
};

template <>
struct RecordSpec<UpdateSettingsArgs> {
  using R = UpdateSettingsArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(field<&R::settings>("settings"));
};

template <>
struct RecordSpec<SaveCompanyLogoArgs> {
  using R = SaveCompanyLogoArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::base64_data>("base64_data").page_key("base64Data").alias("base64Data"));
};

template <>
struct RecordSpec<ListAuditLogsArgs> {
  using R = ListAuditLogsArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::limit>("limit"), field<&R::offset>("offset"));
};

namespace {

Result<bool> run_is_first_run(const InvokeContext& ctx, NoArgs) {
  return users::is_first_run(ctx.db_path);
}

Status run_complete_setup(const InvokeContext& ctx, CompleteSetupArgs a) {
  return users::complete_setup(ctx.db_path, a.settings, a.admin_name, a.admin_password);
}

Result<users::LoginResult> run_login(const InvokeContext& ctx, LoginArgs a) {
  return users::login(ctx.db_path, a.username, a.password);
}

Result<std::vector<users::User>> run_list_users(const InvokeContext& ctx, NoArgs) {
  return users::list_users(ctx.db_path);
}

Status run_create_user(const InvokeContext& ctx, users::CreateUserInput a) {
  return users::create_user(ctx.db_path, a);
}

Status run_update_user(const InvokeContext& ctx, users::UpdateUserInput a) {
  return users::update_user(ctx.db_path, a);
}

Status run_change_user_password(const InvokeContext& ctx, ChangeUserPasswordArgs a) {
  return users::change_user_password(ctx.db_path, a.id, a.new_password_cleartext);
}

Result<db::SettingsMap> run_get_settings(const InvokeContext& ctx, NoArgs) {
  return db::get_settings(ctx.db_path);
}

Status run_update_setting(const InvokeContext& ctx, UpdateSettingArgs a) {
  return db::update_setting(ctx.db_path, a.key, a.value);
}

Status run_update_settings(const InvokeContext& ctx, UpdateSettingsArgs a) {
  return db::update_settings(ctx.db_path, a.settings);
}

Status run_save_company_logo(const InvokeContext& ctx, SaveCompanyLogoArgs a) {
  return db::save_company_logo(ctx.db_path, a.base64_data);
}

Result<std::vector<db::AuditLogRow>> run_list_audit_logs(const InvokeContext& ctx,
                                                         ListAuditLogsArgs a) {
  return db::list_audit_logs(ctx.db_path, a.limit, a.offset);
}

constexpr CommandRow kRows[] = {
    served<NoArgs, run_is_first_run>("is_first_run", "dbState"),
    served<CompleteSetupArgs, run_complete_setup>("complete_setup", "dbState"),
    served<LoginArgs, run_login>("login", "dbState"),
    served<NoArgs, run_list_users>("list_users", "dbState"),
    served<users::CreateUserInput, run_create_user>("create_user", "dbState"),
    served<users::UpdateUserInput, run_update_user>("update_user", "dbState"),
    served<ChangeUserPasswordArgs, run_change_user_password>("change_user_password", "dbState"),
    served<NoArgs, run_get_settings>("get_settings", "dbPath"),
    served<UpdateSettingArgs, run_update_setting>("update_setting", "dbPath"),
    served<UpdateSettingsArgs, run_update_settings>("update_settings", "dbPath"),
    served<SaveCompanyLogoArgs, run_save_company_logo>("save_company_logo", "dbPath"),
    served<ListAuditLogsArgs, run_list_audit_logs>("list_audit_logs", "dbPath"),
};

}  // namespace

std::span<const CommandRow> account_rows() { return kRows; }

}  // namespace qs::commands
