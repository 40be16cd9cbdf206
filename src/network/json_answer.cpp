#include "network/json_answer.h"

#include <httplib.h>

#include <memory>

namespace qs::network {

void set_json_answer(httplib::Response& res, std::string body) {
  // The provider is a copyable std::function that may outlive this call.
  auto shared = std::make_shared<const std::string>(std::move(body));
  const size_t size = shared->size();
  res.set_content_provider(size, "application/json",
                           [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(shared->data() + offset, length);
                           });
}

}  // namespace qs::network
