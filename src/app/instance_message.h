// What a second start hands over to the running instance: its working
// folder and its command-line arguments, as one JSON object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qs::app {

struct InstanceMessage {
  std::string cwd;
  std::vector<std::string> args;
};

// Largest message the running instance reads; a longer one is refused.
inline constexpr size_t kMaxInstanceMessageBytes = 256 * 1024;

// {"cwd": ..., "args": [...]}; bytes that are not UTF-8 become U+FFFD.
std::string encode_instance_message(const InstanceMessage& message);
// Fails with "Invalid instance message" for anything else.
Result<InstanceMessage> decode_instance_message(std::string_view text);

// The abstract Unix socket name (without its leading NUL byte) of the
// single-instance guard: one per application, user and data folder, so a
// copy started on another data folder (a test's temporary one) runs apart.
std::string instance_socket_name(unsigned int uid, const std::string& data_folder);

}  // namespace qs::app
