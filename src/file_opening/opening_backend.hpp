#pragma once
// What the document opening needs of a platform: whether the chooser can be shown, a prepared
// copy of a stored document, and the chooser itself.
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "host.hpp"

namespace tamorlink::file_opening {

inline constexpr const char kInvalidChecksum[] = "Invalid document checksum.";
inline constexpr const char kNotAvailable[] = "The document is not available in local storage.";
inline constexpr const char kPrepareFailed[] = "Could not prepare the document for opening: ";

// Non-empty, only ASCII letters, digits, "_" and "-": such a name cannot leave the data folder.
bool valid_checksum(const std::string& checksum);

// A document ready for another application. Dropping it removes it unless it was kept, which
// happens once an application was launched with it (that application may still read it).
class PreparedDocument {
 public:
  virtual ~PreparedDocument() = default;
  virtual void keep() = 0;
};

// Either the document or the reply's text.
struct Preparation {
  std::shared_ptr<PreparedDocument> document;
  std::string error;
};

// true: an application was launched; false: the user chose none; text: the reply's error.
using PickerOutcome = std::variant<bool, std::string>;
using PickerCompletion = std::function<void(PickerOutcome)>;

class OpeningBackend {
 public:
  virtual ~OpeningBackend() = default;
  // Main thread; never fails.
  virtual bool picker_available() = 0;
  // Blocking pool: finds the stored document, then prepares it under the display name.
  // Errors: kInvalidChecksum, kNotAvailable, or kPrepareFailed + the platform's text.
  virtual Preparation prepare(const std::string& app_data, const std::string& checksum,
                              const std::string& display_name) = 0;
  // Main thread; returns at once. `completion` fires exactly once, on the main thread, also
  // when the chooser goes away with its window.
  virtual void show_picker(WindowOps& window, std::shared_ptr<PreparedDocument> document,
                           PickerCompletion completion) = 0;
};

}  // namespace tamorlink::file_opening
