#pragma once
// A thread that keeps swapping a name between an entry of its own and a link to somewhere
// else, each swap one atomic rename, until it is stopped: the race a check-then-open loses.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace tamorlink::testing_race {

namespace fs = std::filesystem;

class LinkFlipper {
 public:
  // `place` turns by turns into what make_own() leaves at a spare name, and a link to `elsewhere`.
  template <class MakeOwn>
  LinkFlipper(fs::path place, fs::path elsewhere, MakeOwn make_own)
      : thread_([this, place, elsewhere, make_own] {
          const fs::path spare = place.string() + ".spare";
          std::error_code ignored;
          while (!stop_) {
            fs::remove_all(spare, ignored);
            fs::create_symlink(elsewhere, spare, ignored);
            fs::rename(spare, place, ignored);  // replaces a file or a link; a folder goes first
            if (fs::is_directory(fs::symlink_status(place))) fs::remove_all(place, ignored);
            fs::remove_all(spare, ignored);
            make_own(spare);
            if (fs::is_symlink(fs::symlink_status(place)) && fs::is_directory(spare)) fs::remove(place, ignored);
            fs::rename(spare, place, ignored);
            ++flips_;
          }
        }) {}
  ~LinkFlipper() {
    stop_ = true;
    thread_.join();
  }
  long flips() const { return flips_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> flips_{0};
  std::thread thread_;
};

inline void write_file(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

}  // namespace tamorlink::testing_race
