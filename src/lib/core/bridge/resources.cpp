#include "resources.hpp"

#include <stdexcept>

namespace tamorlink {

ResourceTable& ResourceTable::global() {
  static ResourceTable table;
  return table;
}

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  if (!resource) throw std::invalid_argument("no resource to add");
  std::lock_guard lock(mutex_);
  // Ids are not reused while the counter lasts; after a wrap, skip the ones still taken.
  while (next_id_ == 0 || entries_.count(next_id_)) ++next_id_;
  const ResourceId rid = next_id_++;
  entries_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<Resource> ResourceTable::get(ResourceId rid) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(rid);
  return it == entries_.end() ? nullptr : it->second;
}

std::shared_ptr<Resource> ResourceTable::take(ResourceId rid) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(rid);
  if (it == entries_.end()) return nullptr;
  auto resource = std::move(it->second);
  entries_.erase(it);
  return resource;
}

bool ResourceTable::close(ResourceId rid) {
  auto resource = take(rid);
  if (!resource) return false;
  resource->close();  // outside the lock: closing may block or touch the table
  return true;
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::string ResourceTable::invalid_text(std::uint64_t rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

}  // namespace tamorlink
