#pragma once
// What the platform-free core needs of the webview layer.
#include <functional>
#include <optional>
#include <string>

namespace tamorlink {

class TaskPool;
class LocationSource;
namespace file_opening {
class OpeningBackend;
}

struct LogicalSize {
  double width = 0;
  double height = 0;
};

// One native window; every method is called on the main thread.
class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual std::string label() const = 0;
  virtual std::string title() const = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_focused() const = 0;
  virtual LogicalSize inner_size() const = 0;  // physical pixels, as the framework reports them
  virtual LogicalSize outer_size() const = 0;
  virtual double scale_factor() const = 0;
  virtual void close() = 0;    // a close request, as if the user asked
  virtual void destroy() = 0;  // gone, no questions
  // Runs script in the top frame of the window's webview.
  virtual void evaluate_script(const std::string& script) = 0;
};

class HostPlatform {
 public:
  virtual ~HostPlatform() = default;
  // Queue a job on the main thread; on the main thread runs it at once. False when the
  // loop no longer takes jobs (the job is dropped).
  virtual bool post_to_main(std::function<void()> job) = 0;
  virtual bool on_main_thread() const = 0;
  virtual WindowOps* window(const std::string& label) = 0;  // nullptr when none
  // Hands a URL to the desktop's default handler.
  virtual std::optional<std::string> open_url(const std::string& url) = 0;  // error text or nullopt

  // Opening a stored document in another application, and the pool its blocking steps run on;
  // both null where the platform offers none.
  struct DocumentOpener {
    file_opening::OpeningBackend* backend = nullptr;
    TaskPool* blocking = nullptr;
  };
  virtual DocumentOpener document_opener() { return {}; }

  // Positions and location access; null where the platform offers none.
  virtual LocationSource* location_source() { return nullptr; }
};

}  // namespace tamorlink
