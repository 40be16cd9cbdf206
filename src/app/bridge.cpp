/*
 * Holds both ends of the channel between the page and the program: the script that gives the page
 * its calling object, and the native checks and reply texts. A call arrives as one JSON object
 * with a key, an op and its fields, and is admitted only when size, shape, key and op all hold.
 * The reply is JSON text that the script turns into a resolved value or a thrown error. Events go
 * the other way, as a small script whose DOM event is passed on to the page's listeners. Both ends
 * must be given the same key, and the names they share must change together.
 */
#include "app/bridge.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "app/invoke_key.h"
#include "commands/door.h"
#include "core/json_text.h"

namespace qs::app {
namespace {

// The key and op are assigned last in post, so a field of the same name cannot replace them. KEY
// stays inside the function and is not put on the bridge object. Listeners are copied before they
// are called, so one may unsubscribe during an event, and one that throws does not stop the rest.
constexpr std::string_view kScriptTemplate = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.sudvance;
  if (!handler || window.__QS_BRIDGE__) return;
  const KEY = '@KEY@';

  // Taken now, before any page script could replace them.
  const assign = Object.assign;
  const parse = JSON.parse;
  const postMessage = handler.postMessage.bind(handler);
  // The reply is its JSON text: parsed here, objects keep the keys in the
  // order the program wrote them.
  const read = (text) => {
    try { return parse(text); } catch { return null; }
  };
  const post = (op, fields) =>
    postMessage(assign({}, fields || {}, { key: KEY, op })).then((text) => {
      const reply = typeof text === 'string' ? read(text) : null;
      if (reply && reply.ok === true) return reply.value;
      throw reply && typeof reply.error === 'string' ? reply.error : 'Invalid bridge reply';
    });

  const listeners = { 'resized': new Set(), 'close-requested': new Set(), 'hidden-to-tray': new Set() };
  window.addEventListener('sudvance-shell', (e) => {
    const set = e.detail && listeners[e.detail.event];
    if (!set) return;
    for (const cb of [...set]) {
      try { cb(); } catch (err) { console.error(err); }
    }
  });

  // Drag region of the frameless window: a left press directly on an element
  // marked data-drag-region moves the window; a double click toggles maximize.
  document.addEventListener('mousedown', (e) => {
    const t = e.target;
    if (e.button !== 0 || !(t instanceof Element) || !t.hasAttribute('data-drag-region')) return;
    if (t.closest('[data-no-drag-region]')) return;
    e.preventDefault();
    post(e.detail === 2 ? 'window.internal_toggle_maximize' : 'window.start_drag').catch(() => {});
  }, true);

  // Links meant for a new window (target _blank, or Ctrl/Shift held) to web,
  // mail and telephone addresses open in the default program.
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.altKey || e.metaKey) return;
    const a = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!a || !(a.getAttribute('target') === '_blank' || e.ctrlKey || e.shiftKey)) return;
    let url;
    try { url = new URL(a.getAttribute('href'), document.baseURI); } catch { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    e.preventDefault();
    post('shell.open_url', { payload: { url: url.href } }).catch(() => {});
  });

  const api = Object.freeze({
    invoke: (cmd, args) => post('invoke', { cmd: String(cmd), args: args === undefined ? {} : args }),
    send: (message, payload) => post(String(message), { payload: payload || {} }),
    on: (event, listener) => {
      const set = listeners[event];
      if (!set) return () => {};
      set.add(listener);
      return () => { set.delete(listener); };
    },
  });
  Object.defineProperty(window, '__QS_BRIDGE__', { value: api });
})();
)JS";

}  // namespace

std::string shell_bridge_script(std::string_view key) {
  std::string script(kScriptTemplate);
  const size_t at = script.find("@KEY@");
  // The 5 is the length of the placeholder. The key lands unescaped in a single-quoted script
  // string, so it must hold no quote, backslash or line break.
  script.replace(at, 5, key);
  return script;
}

std::string shell_event_script(std::string_view event) {
  // Encoding the name as JSON keeps a quote in it from ending the script's string early.
  const nlohmann::json detail = {{"event", event}};
  return "window.dispatchEvent(new CustomEvent('sudvance-shell', {detail: " + json_text(detail) +
         "}));";
}

Result<BridgeMessage> parse_bridge_message(std::string_view json, std::string_view key) {
  // The length is checked before parsing, so a message refused here costs no parse.
  if (auto refused = commands::refuse_oversized(commands::Door::kPage, json.size())) {
    return Error{std::move(refused->body)};
  }
  auto doc = parse_json(json);
  if (!doc.ok() || doc->kind != JsonValue::Kind::kObject) {
    return Error{"Invalid bridge message"};
  }
  // This second check also takes the parsed document, so it has to wait until parsing has
  // succeeded.
  if (auto refused = commands::refuse_oversized(commands::Door::kPage, json.size(), *doc)) {
    return Error{std::move(refused->body)};
  }
  // Exactly one key member is accepted: a repeated one is refused rather than one of them chosen.
  // The text is compared only once the value is known to be a string.
  const auto k = doc->find("key");
  if (k.size() != 1 || k[0].value.kind != JsonValue::Kind::kString ||
      !invoke_key_matches(key, k[0].value.text)) {
    return Error{"Invalid invoke key"};
  }
  const auto op = doc->find("op");
  if (op.size() != 1 || op[0].value.kind != JsonValue::Kind::kString) {
    return Error{"Invalid bridge message"};
  }
  BridgeMessage msg;
  // The op is copied out before doc is moved from on the next line; the stored message still holds
  // every member, the key included.
  msg.op = op[0].value.text;
  msg.message = std::move(doc).value();
  return msg;
}

bool is_openable_url(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Web addresses need "://" after the scheme: "HTTP:page" folds to http but is refused for its
  // ":page". The other two schemes need only the colon.
  if (scheme == "http" || scheme == "https") return url.substr(colon).starts_with("://");
  return scheme == "mailto" || scheme == "tel";
}

std::string reply_ok(std::string_view value_json) {
  std::string reply;
  reply.reserve(kOkReplyHead.size() + value_json.size() + kOkReplyTail.size());
  reply += kOkReplyHead;
  // The value goes in as it stands, so it must be one complete JSON value; otherwise the page
  // cannot parse the reply and its call fails.
  reply += value_json;
  reply += kOkReplyTail;
  return reply;
}

Result<std::string> reply_ok(const commands::AnswerSpool& value) {
  std::string reply;
  reply.reserve(kOkReplyHead.size() + value.size() + kOkReplyTail.size());
  reply += kOkReplyHead;
  // A failed read returns its error here and drops the half-built reply, so no truncated JSON
  // reaches the caller.
  QS_TRY(value.append_to(reply));
  reply += kOkReplyTail;
  return reply;
}

std::string reply_error(std::string_view text) {
  return "{\"ok\":false,\"error\":" + json_string(text) + "}";
}

}  // namespace qs::app
