#pragma once
// A read-only copy of a stored document under the name the user knows, in a private folder of
// its own under $APPDATA/open-with/. Another application gets this copy, never the stored file
// that every user of the device shares.
#include <chrono>
#include <memory>
#include <string>

#include "opening_backend.hpp"

namespace tamorlink::file_opening {

inline constexpr const char kCopiesFolder[] = "open-with";
inline constexpr const char kTemporaryPrefix[] = ".partial-";

class PrivateCopy {
 public:
  PrivateCopy(std::string root, std::string folder, std::string name);
  ~PrivateCopy();  // removes the copy and its folder unless kept
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  std::string path() const { return root_ + "/" + folder_ + "/" + name_; }
  const std::string& name() const { return name_; }
  void keep() { kept_ = true; }

 private:
  std::string root_;    // $APPDATA/open-with
  std::string folder_;  // random, 0700
  std::string name_;
  bool kept_ = false;
};

struct CopyOutcome {
  std::unique_ptr<PrivateCopy> copy;
  std::string error;  // the platform's error text when there is no copy
};

// Streams the bytes of `source` (never the whole file in memory) into a new file, makes it
// 0400 and gives it `name`, cut to what a file name may hold here. On failure nothing is left.
CopyOutcome make_private_copy(const std::string& app_data, int source, const std::string& name);

// Removes the folders that an interrupted copy left (they still hold a temporary file) and
// those older than `max_age`, and anything else found there; never follows a link.
void sweep_private_copies(const std::string& app_data, std::chrono::seconds max_age = std::chrono::hours(24));

// The prepared document of this platform: the copy, handed to the chooser by its path.
class CopiedDocument final : public PreparedDocument {
 public:
  explicit CopiedDocument(std::unique_ptr<PrivateCopy> copy) : copy_(std::move(copy)) {}
  void keep() override { copy_->keep(); }
  const PrivateCopy& copy() const { return *copy_; }

 private:
  std::unique_ptr<PrivateCopy> copy_;
};

// Blocking: the stored document of `checksum`, then old copies swept, then its copy.
Preparation prepare_document_for_opening(const std::string& app_data, const std::string& checksum,
                                         const std::string& display_name);

}  // namespace tamorlink::file_opening
