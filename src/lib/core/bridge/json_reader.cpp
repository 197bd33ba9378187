#include "json_reader.hpp"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tamorlink {
namespace {

using Json = nlohmann::ordered_json;

// Objects this small are searched key by key; a larger one gets an index of its keys.
constexpr std::size_t kScannedKeys = 8;

// Builds the value from nlohmann's parse events. An object's members are collected beside it
// and moved into it once it closes: growing the ordered object itself would copy every member
// (its keys are const) each time it grows.
class Builder {
 public:
  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Json::number_integer_t value) { return put(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return put(value); }
  bool string(Json::string_t& value) { return put(std::move(value)); }
  bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }

  bool key(Json::string_t& name) {
    Level& top = levels_[depth_ - 1];
    slot_ = &top.members[member_at(top, name)].second;
    return true;
  }

  bool end_object() {
    Level& top = levels_[--depth_];
    auto& object = top.value->get_ref<Json::object_t&>();
    object.reserve(top.members.size());
    for (auto& [name, value] : top.members) object.emplace_back(std::move(name), std::move(value));
    top.members.clear();
    top.index.clear();
    return true;
  }

  bool end_array() {
    --depth_;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

  Json take() { return std::move(root_); }

 private:
  struct Level {
    Json* value = nullptr;  // the object or array being built
    std::vector<std::pair<std::string, Json>> members;  // an object's, in order, until it closes
    std::unordered_map<std::string, std::size_t> index;  // their places, for a large object
  };

  // Where `name` goes among the members: its earlier place, or a new one at the end.
  static std::size_t member_at(Level& top, std::string& name) {
    auto& members = top.members;
    if (members.size() < kScannedKeys) {
      for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].first == name) return i;
    } else {
      if (top.index.empty())
        for (std::size_t i = 0; i < members.size(); ++i) top.index.emplace(members[i].first, i);
      const auto [it, added] = top.index.try_emplace(name, members.size());
      if (!added) return it->second;
    }
    members.emplace_back(std::move(name), nullptr);
    return members.size() - 1;
  }

  template <class V>
  Json* place(V&& value) {
    if (depth_ == 0) {
      root_ = Json(std::forward<V>(value));
      return &root_;
    }
    Json* top = levels_[depth_ - 1].value;
    if (top->is_array()) {
      auto& array = top->get_ref<Json::array_t&>();
      array.emplace_back(std::forward<V>(value));
      return &array.back();
    }
    *slot_ = Json(std::forward<V>(value));
    return slot_;
  }

  template <class V>
  bool put(V&& value) {
    place(std::forward<V>(value));
    return true;
  }

  // A container stays where it was placed while it is open: its parent takes nothing else then.
  bool open(Json::value_t type) {
    Json* value = place(type);
    if (depth_ == levels_.size()) levels_.emplace_back();
    levels_[depth_++].value = value;
    return true;
  }

  Json root_;
  std::vector<Level> levels_;  // kept for the next container at the same depth
  std::size_t depth_ = 0;
  Json* slot_ = nullptr;  // the value of the key just read
};

}  // namespace

Json read_ordered_json(std::string_view text) {
  Builder builder;
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return Json(Json::value_t::discarded);
  return builder.take();
}

}  // namespace tamorlink
