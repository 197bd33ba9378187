#pragma once
// Page listeners of host events, and delivery to them from any thread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "host.hpp"

namespace tamorlink {

struct EventTarget {
  std::string kind = "Any";  // "Any" or "AnyLabel" (and the others the page may name)
  std::string label;
};

class EventHub {
 public:
  explicit EventHub(HostPlatform& platform) : platform_(platform) {}

  static bool valid_event_name(const std::string& name);  // letters, digits, - / : _

  // Returns the event id.
  std::uint32_t listen(const std::string& event, const EventTarget& target, std::uint64_t handler,
                       const std::string& window_label);
  void unlisten(const std::string& event, std::uint32_t event_id);
  bool has_listener(const std::string& event, const std::string& window_label) const;

  // The page a window shows, as a number that changes whenever the window loads a page anew or
  // loses its web process. Any thread.
  std::uint64_t page(const std::string& window_label) const;
  // The window's page is gone: its listeners are forgotten, and scripts still queued for it are
  // dropped instead of reaching the page after it. Returns how many listeners it had.
  std::size_t forget_page(const std::string& window_label);
  // Queues `script` for the window's main thread; it runs only while `page` is still shown there.
  bool run_in_page(const std::string& window_label, std::uint64_t page, std::string script);

  // Delivers {event, id, payload} to every listener of the name; any thread. Error text on failure.
  // Payload keys reach the page in their order here.
  std::optional<std::string> emit(const std::string& event, const nlohmann::ordered_json& payload);
  std::optional<std::string> emit_to(const std::string& target_label, const std::string& event,
                                     const nlohmann::ordered_json& payload);

  // Script that calls a page callback with an argument (the bridge's callback registry).
  static std::string callback_script(std::uint64_t handler, const nlohmann::ordered_json& argument);

 private:
  struct Listener {
    std::string event;
    EventTarget target;
    std::uint64_t handler;
    std::string window_label;  // window of the page that listens
  };
  std::optional<std::string> deliver(const std::string& event, const nlohmann::ordered_json& payload,
                                     const std::optional<std::string>& only_label);
  HostPlatform& platform_;
  mutable std::mutex mutex_;
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, Listener> listeners_;
  std::map<std::string, std::uint64_t> pages_;  // absent: the window's first page, 0
};

}  // namespace tamorlink
