# Installation-supplied values (initial administrator password, backup-key
# salt and fallback, cloud-drive client and endpoints, the public
# order-tracking site) live in a file beside
# the executable, never in the code. A development build gets a copy with
# random values, written once and then kept so existing backups stay
# readable.
set(QS_DEV_INSTALL_FILE ${CMAKE_BINARY_DIR}/sudvance-install.json)
# The public order-tracking site; a reserved name, so a development copy's
# receipts lead nowhere real.
set(QS_DEV_TRACKING_BASE_URL "https://track.sudvance.example")
if(NOT EXISTS ${QS_DEV_INSTALL_FILE})
  string(RANDOM LENGTH 8 ALPHABET "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789" admin_pw)
  string(RANDOM LENGTH 21 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789_" id_salt)
  string(RANDOM LENGTH 42 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789_" fallback)
  string(RANDOM LENGTH 2 ALPHABET "0123456789" mult)
  math(EXPR mult "${mult} + 3")
  string(RANDOM LENGTH 12 ALPHABET "0123456789" project)
  string(RANDOM LENGTH 32 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" client_id)
  string(RANDOM LENGTH 28 ALPHABET "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"
         client_secret)
  file(WRITE ${QS_DEV_INSTALL_FILE} "{
  \"admin_initial_password\": \"${admin_pw}\",
  \"machine_id_salt\": \"${id_salt}\",
  \"backup_key_fallback_text\": \"${fallback}\",
  \"backup_key_position_multiplier\": ${mult},
  \"gdrive_client_id\": \"${project}-${client_id}.apps.googleusercontent.com\",
  \"gdrive_client_secret\": \"GOCSPX-${client_secret}\",
  \"gdrive_auth_url\": \"https://accounts.google.com/o/oauth2/v2/auth\",
  \"gdrive_token_url\": \"https://oauth2.googleapis.com/token\",
  \"gdrive_api_url\": \"https://www.googleapis.com/drive/v3\",
  \"gdrive_upload_url\": \"https://www.googleapis.com/upload/drive/v3\"
}
")
  file(CHMOD ${QS_DEV_INSTALL_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()

# Values added later: a copy that lacks one gets its development default,
# and the values already there stay.
file(READ ${QS_DEV_INSTALL_FILE} qs_install_json)
set(qs_install_changed FALSE)
foreach(pair IN ITEMS
        "gdrive_userinfo_url=https://www.googleapis.com/oauth2/v3/userinfo"
        "gdrive_scopes=https://www.googleapis.com/auth/drive.file https://www.googleapis.com/auth/userinfo.email"
        "tracking_base_url=${QS_DEV_TRACKING_BASE_URL}")
  string(FIND "${pair}" "=" eq)
  string(SUBSTRING "${pair}" 0 ${eq} key)
  math(EXPR after "${eq} + 1")
  string(SUBSTRING "${pair}" ${after} -1 value)
  string(JSON present ERROR_VARIABLE missing GET "${qs_install_json}" ${key})
  if(missing)
    string(JSON qs_install_json SET "${qs_install_json}" ${key} "\"${value}\"")
    set(qs_install_changed TRUE)
  endif()
endforeach()
if(qs_install_changed)
  file(WRITE ${QS_DEV_INSTALL_FILE} "${qs_install_json}\n")
endif()
