#pragma once
// The stored file of a checksum, opened so that nothing can swap it between the check and the
// copy: `data` and the file itself are never followed when they are links.
#include <string>

#include "unique_fd.hpp"

namespace tamorlink::file_opening {

struct StoredDocument {
  UniqueFd fd;        // open for reading; set when found
  std::string error;  // kInvalidChecksum or kNotAvailable otherwise
};

// Blocking; `app_data` may itself lie behind links.
StoredDocument find_stored_document(const std::string& app_data, const std::string& checksum);

}  // namespace tamorlink::file_opening
