// One running instance per user, without D-Bus: the first instance listens
// on an abstract Unix socket named from the application id, the user id and
// the data folder;
// a later start sends it its working folder and arguments and ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/instance_message.h"
#include "core/result.h"

namespace qs::platform {

class SingleInstanceGuard {
 public:
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // Takes the guard. When another instance of this user holds it, hands
  // `message` over to it and answers nullptr (the caller then exits 0).
  // Fails when the socket can be neither taken nor reached.
  // `data_folder` names the guard together with the user id.
  static Result<std::unique_ptr<SingleInstanceGuard>> acquire(const std::string& data_folder,
                                                              const app::InstanceMessage& message);

  // Delivers each later start's message on the GLib main loop. Connections
  // from other users are refused.
  void listen(std::function<void(const app::InstanceMessage&)> on_message);

 private:
  explicit SingleInstanceGuard(int fd) : fd_(fd) {}
  int fd_;
  unsigned int watch_ = 0;
  std::function<void(const app::InstanceMessage&)> on_message_;
};

}  // namespace qs::platform
