#pragma once
// The desktop's application chooser for a prepared copy, owned by the calling window.
#include <functional>
#include <memory>

#include "opening_backend.hpp"

namespace tamorlink::file_opening {

class GtkOpeningBackend final : public OpeningBackend {
 public:
  // The GtkWindow behind one of the host's windows; nullptr when it has none.
  using NativeWindow = std::function<void*(WindowOps&)>;
  explicit GtkOpeningBackend(NativeWindow native_window) : native_window_(std::move(native_window)) {}

  bool picker_available() override;
  Preparation prepare(const std::string& app_data, const std::string& checksum,
                      const std::string& display_name) override;
  void show_picker(WindowOps& window, std::shared_ptr<PreparedDocument> document, PickerCompletion completion) override;

 private:
  NativeWindow native_window_;
};

}  // namespace tamorlink::file_opening
