// What a racing terminal of bench/lan_race.cpp keeps of each call it made:
// the command, how the server answered and what the call was about, one
// JSON line per call in the terminal's own file, read back by the checker.
#pragma once

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qs::bench {

// The answer's status when none came (the connection failed or timed out):
// the call may or may not have been run.
inline constexpr int kNoAnswer = -1;

struct CallRecord {
  std::string cmd;
  int status = kNoAnswer;  // the HTTP status
  double ms = 0;           // from sending the request to the whole answer
  int64_t order_id = 0;    // the order acted on, or the one created
  int64_t payment_id = 0;  // the payment voided
  int64_t amount = 0;      // the payment sent (create_order: its first payment, 0 for none)
  std::string marker;      // the call's own text: order notes, payment reference, reason
  std::string detail;      // what the call asked for: a new status; create_order: the number
  std::string text;        // the refusal's text, or the answer's text where it names a file

  bool answered() const { return status != kNoAnswer; }
  bool ok() const { return status == 200; }
};

inline void to_json(nlohmann::json& j, const CallRecord& r) {
  j = {{"cmd", r.cmd},        {"status", r.status},      {"ms", r.ms},
       {"order", r.order_id}, {"payment", r.payment_id}, {"amount", r.amount},
       {"marker", r.marker},  {"detail", r.detail},      {"text", r.text}};
}

inline void from_json(const nlohmann::json& j, CallRecord& r) {
  j.at("cmd").get_to(r.cmd);
  j.at("status").get_to(r.status);
  j.at("ms").get_to(r.ms);
  j.at("order").get_to(r.order_id);
  j.at("payment").get_to(r.payment_id);
  j.at("amount").get_to(r.amount);
  j.at("marker").get_to(r.marker);
  j.at("detail").get_to(r.detail);
  j.at("text").get_to(r.text);
}

// Appends one line per record; false when the file cannot be written.
inline bool write_records(const std::string& path, const std::vector<CallRecord>& records) {
  std::ofstream out(path, std::ios::trunc);
  for (const CallRecord& r : records) {
    out << nlohmann::json(r).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  out.flush();
  return static_cast<bool>(out);
}

// Every record of the file; false when it is missing or a line is not one.
inline bool read_records(const std::string& path, std::vector<CallRecord>& records) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return false;
    try {
      records.push_back(j.get<CallRecord>());
    } catch (const nlohmann::json::exception&) {
      return false;
    }
  }
  return true;
}

}  // namespace qs::bench
