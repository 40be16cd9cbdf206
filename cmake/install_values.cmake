# Installation-supplied values (initial administrator password, backup-key
# salt and fallback, cloud-drive client and endpoints) live in a file beside
# the executable, never in the code. A development build gets a copy with
# random values, written once and then kept so existing backups stay
# readable.
set(QS_DEV_INSTALL_FILE ${CMAKE_BINARY_DIR}/sudvance-install.json)
if(NOT EXISTS ${QS_DEV_INSTALL_FILE})
  string(RANDOM LENGTH 8 ALPHABET "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789" admin_pw)
  string(RANDOM LENGTH 21 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789_" id_salt)
  string(RANDOM LENGTH 42 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789_" fallback)
  string(RANDOM LENGTH 2 ALPHABET "0123456789" mult)
  math(EXPR mult "${mult} + 3")
  string(RANDOM LENGTH 24 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" client_id)
  string(RANDOM LENGTH 24 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" client_secret)
  file(WRITE ${QS_DEV_INSTALL_FILE} "{
  \"admin_initial_password\": \"${admin_pw}\",
  \"machine_id_salt\": \"${id_salt}\",
  \"backup_key_fallback_text\": \"${fallback}\",
  \"backup_key_position_multiplier\": ${mult},
  \"gdrive_client_id\": \"${client_id}.apps.googleusercontent.com\",
  \"gdrive_client_secret\": \"${client_secret}\",
  \"gdrive_auth_url\": \"https://accounts.google.com/o/oauth2/v2/auth\",
  \"gdrive_token_url\": \"https://oauth2.googleapis.com/token\",
  \"gdrive_api_url\": \"https://www.googleapis.com/drive/v3\",
  \"gdrive_upload_url\": \"https://www.googleapis.com/upload/drive/v3\"
}
")
  file(CHMOD ${QS_DEV_INSTALL_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
