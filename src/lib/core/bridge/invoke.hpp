#pragma once
// One command call from the page and its single answer.
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tamorlink {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

struct InvokeResult {
  bool ok = true;
  ordered_json value;  // success value (null for "nothing")
  std::string error;   // failure text, when !ok
  std::optional<std::string> bytes;  // a byte result: reaches the page as an ArrayBuffer

  static InvokeResult success(ordered_json v = nullptr) { return {true, std::move(v), {}, std::nullopt}; }
  static InvokeResult failure(std::string message) { return {false, nullptr, std::move(message), std::nullopt}; }
  static InvokeResult binary(std::string data) { return {true, nullptr, {}, std::move(data)}; }
};

// Settles a call exactly once; may be called from any thread (the webview layer hops to the
// main thread before it answers the page). Later calls are ignored.
class Responder {
 public:
  using Sink = std::function<void(InvokeResult)>;
  Responder() = default;
  explicit Responder(Sink sink);
  void operator()(InvokeResult result) const;
  void ok(ordered_json value = nullptr) const { (*this)(InvokeResult::success(std::move(value))); }
  void fail(std::string message) const { (*this)(InvokeResult::failure(std::move(message))); }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Who is calling: filled in by the webview layer, never by the page.
struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  bool local = false;  // the page is one of the host's own (own scheme, top frame)
  // Set for a call that came on a direct socket: page functions of the call are called back on
  // it, ahead of the answer and without the window's main thread. Unset: through the window.
  std::function<void(std::uint64_t handler, const std::string& argument_json)> call_back = {};
  // The page of the window the call came from (EventHub::page): what the call leaves behind
  // for its page goes with it.
  std::uint64_t page = 0;
};

struct InvokeCall {
  std::string command;  // "get_pending_locations" or "plugin:fs|mkdir"
  // In the page's key order: an emitted event payload reaches its listeners as it was sent.
  ordered_json args = ordered_json::object();
  CallOrigin origin;
  // A call whose payload is raw bytes (the page passed an ArrayBuffer or typed array as the
  // arguments): the bytes, and the header pairs the page sent beside them.
  std::optional<std::string> body;
  std::string body_key;  // the argument the body stands for; empty: the body is the whole payload
  std::map<std::string, std::string> headers;
};

}  // namespace tamorlink
