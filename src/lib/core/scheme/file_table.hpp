#pragma once
// The client's build output, compiled into the program as brotli-compressed entries
// with a hash-and-displace perfect hash over their keys.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamorlink {

struct EmbeddedFile {
  std::string_view key;      // "/" + path relative to the build output, "/" separators
  const unsigned char* data;  // brotli stream
  std::size_t size;
};

struct FileTable {
  std::uint64_t hash_key;
  const std::uint32_t (*displacements)[2];
  std::size_t displacement_count;
  const EmbeddedFile* entries;  // in slot order
  std::size_t entry_count;
  const std::string_view* script_digests;  // sorted ascending, duplicates kept
  std::size_t script_digest_count;
};

// SipHash-1-3, 128-bit output, keyed with (k0, k1).
struct Hash128 {
  std::uint64_t h1;
  std::uint64_t h2;
};
Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data);

// Slot of a key under the table's hash key and displacements.
std::size_t file_table_slot(std::uint64_t hash_key, const std::uint32_t (*displacements)[2],
                            std::size_t displacement_count, std::size_t entry_count, std::string_view key);

// The stored entry for a key in table form, or nullptr.
const EmbeddedFile* lookup_embedded_file(const FileTable& table, std::string_view key);

// Decompressed bytes of an entry; nullopt when the stream is damaged.
std::optional<std::string> decompress_entry(const EmbeddedFile& entry);

// SHA-256 digest of the bytes.
std::string sha256(std::string_view data);

// Standard Base64 with padding.
std::string base64_encode(std::string_view data);

// "'sha256-" + Base64 of the SHA-256 of the uncompressed script + "'".
std::string script_digest(std::string_view script);

// The table generated from the client's build output.
const FileTable& embedded_client_files();

}  // namespace tamorlink
