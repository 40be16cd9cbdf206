/*
 * Turns a start's working folder and arguments into JSON text and back, and derives a socket name
 * from user and data folder. Decoding gives a whole message or an error, never a partly filled
 * one.
 */
#include "app/instance_message.h"

#include <openssl/sha.h>

#include <nlohmann/json.hpp>

#include "core/hex_text.h"
#include "core/identity.h"
#include "core/json_text.h"

namespace qs::app {

std::string encode_instance_message(const InstanceMessage& message) {
  const nlohmann::json doc = {{"cwd", message.cwd}, {"args", message.args}};
  return json_text(doc);
}

Result<InstanceMessage> decode_instance_message(std::string_view text) {
  const Error invalid{"Invalid instance message"};
  if (text.size() > kMaxInstanceMessageBytes) return invalid;
  // With exceptions off, a syntax error yields a discarded value; that is not an object, so the
  // next check refuses it too.
  auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return invalid;
  auto cwd = doc.find("cwd");
  auto args = doc.find("args");
  if (cwd == doc.end() || !cwd->is_string() || args == doc.end() || !args->is_array()) {
    return invalid;
  }
  InstanceMessage message;
  message.cwd = cwd->get<std::string>();
  for (const auto& arg : *args) {
    if (!arg.is_string()) return invalid;
    message.args.push_back(arg.get<std::string>());
  }
  return message;
}

std::string instance_socket_name(unsigned int uid, const std::string& data_folder) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data_folder.data()), data_folder.size(), digest);
  // Eight of the 32 digest bytes keep the name short however long the folder's path is. The path's
  // text is hashed as given, so another spelling of the same folder gives another name.
  const std::string folder_id =
      hex_text(std::string_view(reinterpret_cast<const char*>(digest), 8));
  return std::string(kAppIdentifier) + ".instance." + std::to_string(uid) + "." + folder_id;
}

}  // namespace qs::app
