/*
 * Keeps the page listeners of every window and turns an emitted event into one script per matching
 * listener. Matches are collected under the mutex together with the current page number of each
 * window, then queued for the main thread after the lock is released. A script runs only if its
 * window still has that page number, so forgetting a page also cancels what was queued for it.
 */
#include "events.hpp"

#include <utility>
#include <vector>

namespace tamorlink {
namespace {

// Plain ASCII ranges, independent of the locale: the UTF-8 bytes of an accented letter are
// refused.
bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
         c == ':' || c == '_';
}

const char kInvalidNameText[] =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// JSON that stays inert inside a script: no line terminators that end a statement in older
// engines, and no "</" that could close a surrounding script element.
std::string script_safe_json(const nlohmann::ordered_json& value) {
  // Invalid UTF-8 is replaced rather than making dump() throw.
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // U+2028 and U+2029 are the bytes E2 80 A8 and E2 80 A9. Each becomes a six-character escape,
    // which parses back to the same character.
    if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '/') {
      // "\/" is a valid escape for a slash, so "</script>" goes out as "<\/script>" and still
      // reads back unchanged.
      out += "<\\/";
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool EventHub::valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!name_char(c)) return false;
  return true;
}

std::uint32_t EventHub::listen(const std::string& event, const EventTarget& target, std::uint64_t handler,
                               const std::string& window_label) {
  std::lock_guard lock(mutex_);
  const std::uint32_t id = next_id_++;
  listeners_.emplace(id, Listener{event, target, handler, window_label});
  return id;
}

void EventHub::unlisten(const std::string& event, std::uint32_t event_id) {
  std::lock_guard lock(mutex_);
  // The id alone is not enough: an id registered for another event leaves that listener in place.
  auto it = listeners_.find(event_id);
  if (it != listeners_.end() && it->second.event == event) listeners_.erase(it);
}

bool EventHub::has_listener(const std::string& event, const std::string& window_label) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, l] : listeners_)
    if (l.event == event && l.window_label == window_label) return true;
  return false;
}

std::uint64_t EventHub::page(const std::string& window_label) const {
  std::lock_guard lock(mutex_);
  auto it = pages_.find(window_label);
  return it == pages_.end() ? 0 : it->second;
}

std::size_t EventHub::forget_page(const std::string& window_label) {
  std::lock_guard lock(mutex_);
  // The number and the listeners change under one lock, so an emit sees either the old page with
  // its listeners or the new number without them.
  ++pages_[window_label];
  return std::erase_if(listeners_, [&](const auto& entry) { return entry.second.window_label == window_label; });
}

bool EventHub::run_in_page(const std::string& window_label, std::uint64_t page, std::string script) {
  return platform_.post_to_main([this, window_label, page, script = std::move(script)] {
    // Compared when the job runs, not when it is queued: a script queued for page 0 is dropped if
    // forget_page() has since made it 1. This takes the mutex, so run_in_page() must not be called
    // with it held.
    if (this->page(window_label) != page) return;
    if (WindowOps* w = platform_.window(window_label)) w->evaluate_script(script);
  });
}

std::optional<std::string> EventHub::emit(const std::string& event, const nlohmann::ordered_json& payload) {
  return deliver(event, payload, std::nullopt);
}

std::optional<std::string> EventHub::emit_to(const std::string& target_label, const std::string& event,
                                             const nlohmann::ordered_json& payload) {
  return deliver(event, payload, target_label);
}

// The argument goes over as a JSON text in a string, parsed by the page: as an object literal,
// a "__proto__" key would set the prototype instead of arriving as a key.
std::string EventHub::callback_script(std::uint64_t handler, const nlohmann::ordered_json& argument) {
  // Dumped twice: {"a":1} first becomes text, then a quoted literal, giving __runCallback(7,
  // "{\"a\":1}") for handler 7.
  const nlohmann::ordered_json text = argument.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "window.__HOST_INTERNALS__.__runCallback(" + std::to_string(handler) + ", " + script_safe_json(text) + ")";
}

std::optional<std::string> EventHub::deliver(const std::string& event, const nlohmann::ordered_json& payload,
                                             const std::optional<std::string>& only_label) {
  if (!valid_event_name(event)) return kInvalidNameText;

  struct Delivery {
    std::string window_label;
    std::uint64_t page;
    std::string script;
  };
  std::vector<Delivery> deliveries;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, l] : listeners_) {
      if (l.event != event) continue;
      // "Any" hears everything; a labelled listener only untargeted emits and its own label.
      if (only_label && l.target.kind != "Any" && l.target.label != *only_label) continue;
      const nlohmann::ordered_json argument = {{"event", event}, {"id", id}, {"payload", payload}};
      const auto page = pages_.find(l.window_label);
      deliveries.push_back(
          {l.window_label, page == pages_.end() ? 0 : page->second, callback_script(l.handler, argument)});
    }
  }

  // The lock is released by now, because on the main thread a posted job runs at once and takes it
  // again. The first refused job ends the loop; scripts posted before it stay queued. With no
  // matching listener the emit succeeds.
  for (auto& d : deliveries)
    if (!run_in_page(d.window_label, d.page, std::move(d.script))) return "the event loop no longer accepts jobs";
  return std::nullopt;
}

}  // namespace tamorlink
