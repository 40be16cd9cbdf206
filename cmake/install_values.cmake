# Installation-supplied values (initial administrator password, backup-key
# salt and fallback, cloud-drive client and endpoints, the public
# order-tracking site) live in a file beside
# the executable, never in the code. A development build gets a copy with
# random values, written once and then kept so existing backups stay
# readable.
set(QS_DEV_INSTALL_FILE ${CMAKE_BINARY_DIR}/sudvance-install.json)
# A reserved name: a development copy's receipts lead nowhere real.
set(QS_DEV_TRACKING_BASE_URL "https://track.sudvance.example")
if(NOT EXISTS ${QS_DEV_INSTALL_FILE})
  string(RANDOM LENGTH 8 ALPHABET "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789" admin_pw)
  string(RANDOM LENGTH 21 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789_" id_salt)
  string(RANDOM LENGTH 32 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" fallback)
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
  \"gdrive_upload_url\": \"https://www.googleapis.com/upload/drive/v3\",
  \"tracking_base_url\": \"${QS_DEV_TRACKING_BASE_URL}\"
}
")
  file(CHMOD ${QS_DEV_INSTALL_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
# A copy written before a key existed gets that key, its other values kept.
file(READ ${QS_DEV_INSTALL_FILE} install_json)
string(JSON tracking ERROR_VARIABLE tracking_missing GET "${install_json}" tracking_base_url)
if(tracking_missing)
  string(JSON install_json SET "${install_json}" tracking_base_url "\"${QS_DEV_TRACKING_BASE_URL}\"")
  file(WRITE ${QS_DEV_INSTALL_FILE} "${install_json}\n")
endif()
