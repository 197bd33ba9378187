#pragma once
// Objects the page holds by number between calls: open files, HTTP requests and bodies.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tamorlink {

// Base of every table entry; close() lets an entry release what it holds early (cancel a
// request) even while another thread still has a reference to it.
class Resource {
 public:
  virtual ~Resource() = default;
  virtual void close() {}
};

using ResourceId = std::uint32_t;

class ResourceTable {
 public:
  // The process-wide table.
  static ResourceTable& global();

  ResourceId add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(ResourceId rid) const;  // nullptr when unknown
  template <class T>
  std::shared_ptr<T> get_as(ResourceId rid) const {
    return std::dynamic_pointer_cast<T>(get(rid));
  }
  // Removes the entry and hands it over; nullptr when unknown.
  std::shared_ptr<Resource> take(ResourceId rid);
  // Removes the entry and closes it. False when unknown.
  bool close(ResourceId rid);
  std::size_t size() const;

  static std::string invalid_text(std::uint64_t rid);  // "resource id <rid> is invalid"

 private:
  mutable std::mutex mutex_;
  ResourceId next_id_ = 1;
  std::map<ResourceId, std::shared_ptr<Resource>> entries_;
};

}  // namespace tamorlink
