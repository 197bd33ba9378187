#pragma once
// The opening of one stored document in an application the user picks. One at a time: a call
// while another runs answers false at once.
#include <optional>
#include <string>

#include "host.hpp"
#include "invoke.hpp"
#include "opening_backend.hpp"
#include "task_pool.hpp"

namespace tamorlink::file_opening {

struct OpenRequest {
  std::string window_label;  // the calling window, never from the page
  std::string checksum;
  std::string file_name;
  std::optional<std::string> file_type;
};

struct OpeningServices {
  HostPlatform& platform;
  OpeningBackend& backend;
  TaskPool& blocking;  // lookup and copy; never the task pool or the main thread
};

// From a task-pool thread. Nothing waits: the preparation goes to the blocking pool, the
// chooser to the main thread, and the answer comes from the chooser's completion. `app_data`
// empty: the folder could not be resolved.
void open_local_file_with(const OpeningServices& services, const std::string& app_data, OpenRequest request,
                          Responder responder);

}  // namespace tamorlink::file_opening
