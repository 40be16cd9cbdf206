/*
 * Builds two complete HTML pages as strings for the browser that returns from the sign-in. Each
 * puts its own title and heading around a shared frame, and the text it is given passes through
 * escape_html before it joins the markup.
 */
#include "gdrive/answer_page.h"

namespace qs::gdrive {
namespace {

// Opens the body and one div, which kBodyEnd closes; change the two together.
constexpr std::string_view kBodyStart =
    "<body style=\"font-family: system-ui, sans-serif; text-align: center; padding: 50px; "
    "background: #FBF7EE; color: #1C1816;\">"
    "<div style=\"max-width: 480px; margin: 0 auto; background: #ffffff; padding: 32px; "
    "border-radius: 16px; border: 1px solid #E8E0D0; box-shadow: 0 4px 12px "
    "rgba(0,0,0,0.05);\">";
constexpr std::string_view kBodyEnd =
    "<p style=\"color: #8B6914; font-size: 12px; font-weight: bold; margin-top: 24px;\">"
    "You may close this browser tab and return to Sudvance.</p></div></body></html>";

}  // namespace

// One pass over the input, so the & of a reference just written is not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c". Going byte by byte keeps UTF-8 whole, since the bytes of its longer
// characters are never ASCII.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string linked_page(std::string_view email) {
  std::string page = "<!DOCTYPE html><html><head><title>Google Drive Connected</title></head>";
  page += kBodyStart;
  // The check mark is not ASCII and the page names no charset, so it relies on the one in the
  // listener's content type.
  page +=
      "<h2 style=\"color: #2E7D32; margin-bottom: 8px;\">\u2713 Google Drive Linked "
      "Successfully!</h2>";
  page += "<p style=\"color: #6B6059; font-size: 14px;\">Connected to <strong>";
  page += escape_html(email);
  page += "</strong></p>";
  page += kBodyEnd;
  return page;
}

std::string failure_page(std::string_view message) {
  std::string page = "<!DOCTYPE html><html><head><title>Google Drive Not Linked</title></head>";
  page += kBodyStart;
  page += "<h2 style=\"color: #C62828; margin-bottom: 8px;\">Google Drive Was Not Linked</h2>";
  page += "<p style=\"color: #6B6059; font-size: 14px;\">";
  // The message can hold text decoded from the request's query, such as the `error` value.
  page += escape_html(message);
  page += "</p>";
  page += kBodyEnd;
  return page;
}

}  // namespace qs::gdrive
