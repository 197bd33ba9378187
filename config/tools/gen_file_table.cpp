// Build-time generator of an embedded file table:
//   gen_file_table <input_dir> <out.cpp> <out.bin> <function_name>
// Every regular file below input_dir is compressed with brotli into out.bin; out.cpp defines
// `const tamorlink::FileTable& <function_name>()` over that blob (pulled in with .incbin), with
// a hash-and-displace perfect hash over the keys and the digests of the script files.
// Outputs are rewritten only when their content changes, so unchanged input rebuilds nothing.
#include <brotli/encode.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_table.hpp"

namespace fs = std::filesystem;

namespace {

struct InputFile {
  std::string key;  // "/" + relative path, "/" separators, bytes as on disk
  fs::path path;
  std::string compressed;
  std::string digest;  // script files only
};

// Big modules compress for a long time at high quality while gaining little; keep builds quick.
constexpr std::uintmax_t kHighQualityLimit = 4u << 20;
constexpr int kHighQuality = 9;
constexpr int kLargeFileQuality = 5;

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool compress(const std::string& data, std::string& out) {
  const int quality = data.size() > kHighQualityLimit ? kLargeFileQuality : kHighQuality;
  // A window no larger than the file: the encoder's tables shrink with it, which matters for
  // thousands of small files.
  int window = BROTLI_MIN_WINDOW_BITS;
  while (window < BROTLI_DEFAULT_WINDOW && (std::size_t{1} << window) < data.size() + 16) ++window;
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + (data.size() >> 2) + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return false;
  out.resize(size);
  return true;
}

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

struct PerfectHash {
  std::uint64_t hash_key = 0;
  std::vector<std::array<std::uint32_t, 2>> displacements;
  std::vector<std::size_t> slot_of;  // key index -> slot
};

// Hash and displace: keys fall into buckets by g; the biggest buckets are placed first, each
// with the first displacement pair that puts all its keys on free, distinct slots.
bool place_keys(const std::vector<std::string>& keys, std::uint64_t hash_key, PerfectHash& out) {
  const std::size_t n = keys.size();
  const std::size_t count = (n + 4) / 5;
  struct KeyHash {
    std::uint32_t f1, f2;
  };
  std::vector<KeyHash> hashes(n);
  std::vector<std::vector<std::size_t>> buckets(count);
  for (std::size_t i = 0; i < n; ++i) {
    const tamorlink::Hash128 h = tamorlink::siphash13_128(0, hash_key, keys[i]);
    hashes[i] = {static_cast<std::uint32_t>(h.h1), static_cast<std::uint32_t>(h.h2)};
    buckets[static_cast<std::uint32_t>(h.h1 >> 32) % count].push_back(i);
  }
  std::vector<std::size_t> order(count);
  for (std::size_t b = 0; b < count; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  out.hash_key = hash_key;
  out.displacements.assign(count, {0, 0});
  out.slot_of.assign(n, 0);
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> slots;
  for (std::size_t b : order) {
    const auto& bucket = buckets[b];
    if (bucket.empty()) break;  // sorted by size: the rest are empty too
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        slots.clear();
        bool ok = true;
        for (std::size_t k : bucket) {
          const std::uint32_t mixed = d2 + hashes[k].f1 * d1 + hashes[k].f2;
          const std::size_t slot = mixed % n;
          if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
            ok = false;
            break;
          }
          slots.push_back(slot);
        }
        if (!ok) continue;
        for (std::size_t j = 0; j < bucket.size(); ++j) {
          taken[slots[j]] = true;
          out.slot_of[bucket[j]] = slots[j];
        }
        out.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return false;
  }
  return true;
}

// Text as a C++ string literal; octal escapes never swallow a following digit past three.
std::string cpp_literal(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += ch;
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

// A path inside an assembler string inside a C++ string literal.
std::string asm_quoted(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool valid_identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool write_if_changed(const fs::path& path, const std::string& content) {
  std::string existing;
  if (fs::exists(path) && read_file(path, existing) && existing == content) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: gen_file_table <input_dir> <out.cpp> <out.bin> <function_name>\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path out_cpp = argv[2];
  const fs::path out_bin = fs::absolute(argv[3]);
  const std::string name = argv[4];
  if (!valid_identifier(name)) {
    std::cerr << "gen_file_table: not a C++ identifier: " << name << "\n";
    return 2;
  }

  std::vector<InputFile> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    files.push_back({"/" + it->path().lexically_relative(root).generic_string(), it->path(), {}, {}});
  }
  if (ec) {
    std::cerr << "gen_file_table: cannot read " << root << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(files.begin(), files.end(), [](const InputFile& a, const InputFile& b) { return a.key < b.key; });

  // Compression dominates the run time; files are independent.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < files.size();) {
      std::string data;
      if (!read_file(files[i].path, data) || !compress(data, files[i].compressed)) {
        std::cerr << "gen_file_table: cannot embed " << files[i].path << "\n";
        failed = true;
        return;
      }
      if (files[i].key.ends_with(".js")) files[i].digest = tamorlink::script_digest(data);
    }
  };
  const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  if (failed) return 1;

  std::vector<std::string> keys;
  for (const auto& f : files) keys.push_back(f.key);
  PerfectHash ph;
  std::uint64_t seed = 0x7A3017C1ULL;  // fixed: the same input always gives the same table
  bool placed = false;
  for (int attempt = 0; attempt < 1000 && !placed; ++attempt) placed = place_keys(keys, splitmix64(seed), ph);
  if (!placed) {
    std::cerr << "gen_file_table: no perfect hash found\n";
    return 1;
  }

  const std::size_t n = files.size();
  std::vector<std::size_t> at_slot(n);
  for (std::size_t i = 0; i < n; ++i) at_slot[ph.slot_of[i]] = i;

  std::string blob;
  std::vector<std::size_t> offset(n);
  for (std::size_t slot = 0; slot < n; ++slot) {
    offset[at_slot[slot]] = blob.size();
    blob += files[at_slot[slot]].compressed;
  }

  std::vector<std::string> digests;
  for (const auto& f : files)
    if (!f.digest.empty()) digests.push_back(f.digest);
  std::sort(digests.begin(), digests.end());

  const std::string sym = "tamorlink_file_blob_" + name;
  std::ostringstream cpp;
  cpp << "// Generated by gen_file_table; do not edit.\n"
      << "// blob sha256 " << hex(tamorlink::sha256(blob)) << "\n"
      << "#include <cstdint>\n#include <string_view>\n\n#include \"file_table.hpp\"\n\n"
      << "__asm__(\n"
      << "    \".pushsection .rodata." << sym << ",\\\"a\\\",@progbits\\n\"\n"
      << "    \".balign 16\\n\"\n"
      << "    \".globl " << sym << "\\n\"\n"
      << "    \".hidden " << sym << "\\n\"\n"
      << "    \".type " << sym << ",@object\\n\"\n"
      << "    \"" << sym << ":\\n\"\n"
      << "    \".incbin \\\"" << asm_quoted(asm_quoted(out_bin.string())) << "\\\"\\n\"\n"
      << "    \".byte 0\\n\"\n"
      << "    \".size " << sym << ", . - " << sym << "\\n\"\n"
      << "    \".popsection\\n\");\n\n"
      << "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char " << sym << "[" << blob.size() + 1
      << "];\n\n"
      << "namespace tamorlink {\nnamespace {\n\n";

  if (n > 0) {
    cpp << "constexpr std::uint32_t kDisplacements[][2] = {\n";
    for (const auto& d : ph.displacements) cpp << "    {" << d[0] << "u, " << d[1] << "u},\n";
    cpp << "};\n\nconstexpr EmbeddedFile kEntries[] = {\n";
    for (std::size_t slot = 0; slot < n; ++slot) {
      const InputFile& f = files[at_slot[slot]];
      cpp << "    {std::string_view{" << cpp_literal(f.key) << ", " << f.key.size() << "}, " << sym << " + "
          << offset[at_slot[slot]] << ", " << f.compressed.size() << "},\n";
    }
    cpp << "};\n\n";
  }
  if (!digests.empty()) {
    cpp << "constexpr std::string_view kScriptDigests[] = {\n";
    for (const auto& d : digests) cpp << "    " << cpp_literal(d) << ",\n";
    cpp << "};\n\n";
  }
  char key_hex[32];
  std::snprintf(key_hex, sizeof key_hex, "0x%016llXULL", static_cast<unsigned long long>(ph.hash_key));
  cpp << "}  // namespace\n\n"
      << "const FileTable& " << name << "() {\n"
      << "  static constexpr FileTable table{" << key_hex << ", " << (n > 0 ? "kDisplacements" : "nullptr") << ", "
      << ph.displacements.size() << ", " << (n > 0 ? "kEntries" : "nullptr") << ", " << n << ", "
      << (digests.empty() ? "nullptr" : "kScriptDigests") << ", " << digests.size() << "};\n"
      << "  return table;\n}\n\n}  // namespace tamorlink\n";

  if (!write_if_changed(out_bin, blob) || !write_if_changed(out_cpp, cpp.str())) {
    std::cerr << "gen_file_table: cannot write the outputs\n";
    return 1;
  }
  return 0;
}
