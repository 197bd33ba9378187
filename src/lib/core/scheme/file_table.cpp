/*
 * Finds an embedded file by key, unpacks it, and builds the quoted SHA-256 digests that a
 * Content-Security-Policy accepts for scripts. A lookup hashes the key with SipHash, picks a
 * displacement pair with one part of the hash, computes a slot from two others, and then compares
 * the key stored there. Decompression is a separate step on the entry found. The hash and slot
 * arithmetic must agree bit for bit with the layout of the table's entries, or lookups miss.
 */
#include "file_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstring>
#include <memory>

namespace tamorlink {

namespace {

// b must lie between 1 and 63, since a shift by 64 is undefined; the rounds pass 13 to 32.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Message words enter through compress. finish leaves the state changed, so a second call yields a
// different word; the 128-bit output relies on that.
struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }

  void compress(std::uint64_t m) {
    // The word goes into v3 before the round and into v0 after it; another order changes every
    // hash and so every slot.
    v3 ^= m;
    round();  // one compression round
    v0 ^= m;
  }

  std::uint64_t finish() {
    round();  // three finalisation rounds
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

// Takes 0 to 8 bytes, lowest first, whatever the host's byte order or the pointer's alignment: 01
// 02 gives 0x0201, and no bytes give 0.
std::uint64_t load_le64(const unsigned char* p, std::size_t n) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return m;
}

}  // namespace

Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  // The extra 0xee on the second word belongs to the 128-bit variant, as do the 0xee and 0xdd
  // further down.
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL ^ 0xee, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  const std::size_t full = n - n % 8;
  for (std::size_t i = 0; i < full; i += 8) s.compress(load_le64(p + i, 8));
  // This last word is absorbed even when no bytes are left over. With 13 bytes, one full word went
  // before; here 5 bytes fill the low end and the length 13 sits in the top byte.
  s.compress(load_le64(p + full, n % 8) | (static_cast<std::uint64_t>(n & 0xff) << 56));
  s.v2 ^= 0xee;
  Hash128 h{};
  h.h1 = s.finish();
  // The second half continues from the state the first finish left, so the two calls can't be
  // swapped.
  s.v1 ^= 0xdd;
  h.h2 = s.finish();
  return h;
}

std::size_t file_table_slot(std::uint64_t hash_key, const std::uint32_t (*displacements)[2],
                            std::size_t displacement_count, std::size_t entry_count, std::string_view key) {
  // Avoids a modulo by zero. The 0 is no valid slot in an empty table, so lookup_embedded_file
  // tests the counts itself before it indexes.
  if (displacement_count == 0 || entry_count == 0) return 0;
  const Hash128 h = siphash13_128(0, hash_key, key);
  // Three 32-bit parts are used: both halves of h1 and the low half of h2.
  const auto g = static_cast<std::uint32_t>(h.h1 >> 32);
  const auto f1 = static_cast<std::uint32_t>(h.h1);
  const auto f2 = static_cast<std::uint32_t>(h.h2);
  const std::uint32_t* d = displacements[g % displacement_count];
  // With d = {2, 5}, f1 = 10 and f2 = 7 this gives 5 + 20 + 7 = 32, which is slot 8 of 12 entries.
  const std::uint32_t mixed = d[1] + f1 * d[0] + f2;  // wraps modulo 2^32
  return mixed % entry_count;
}

const EmbeddedFile* lookup_embedded_file(const FileTable& table, std::string_view key) {
  if (table.entry_count == 0 || table.displacement_count == 0) return nullptr;
  const std::size_t slot =
      file_table_slot(table.hash_key, table.displacements, table.displacement_count, table.entry_count, key);
  const EmbeddedFile& entry = table.entries[slot];
  // An unknown key lands on some slot too, so only this comparison keeps it from returning another
  // file. The pointer refers into the table's own entries.
  return entry.key == key ? &entry : nullptr;
}

std::optional<std::string> decompress_entry(const EmbeddedFile& entry) {
  // The deleter frees the decoder on every return path below.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string out;
  std::size_t avail_in = entry.size;
  const std::uint8_t* next_in = entry.data;
  constexpr std::size_t kChunk = 1 << 16;
  // The unpacked size isn't known beforehand, so output grows by 64 KiB a turn. The decoder
  // advances next_in and avail_in itself, and each turn resumes where the last stopped.
  for (;;) {
    const std::size_t used = out.size();
    out.resize(used + kChunk);
    std::size_t avail_out = kChunk;
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Cuts off what the decoder left unwritten, so the next turn appends right after the real
    // data.
    out.resize(used + (kChunk - avail_out));
    switch (r) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not what was stored.
        if (avail_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input given: the stream is truncated
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

// --- SHA-256 (FIPS 180-4) ----------------------------------------------------------------------

namespace {

constexpr std::array<std::uint32_t, 64> kSha256K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t rotr32(std::uint32_t x, int b) { return (x >> b) | (x << (32 - b)); }

// Folds exactly 64 bytes into h in place; blocks must be passed in message order.
void sha256_block(std::array<std::uint32_t, 8>& h, const unsigned char* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
           (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rotr32(w[i - 15], 7) ^ rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = rotr32(w[i - 2], 17) ^ rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // k is the eighth working variable, because h already names the running digest.
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 = k + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + ((e & f) ^ (~e & g)) +
                             kSha256K[i] + w[i];
    const std::uint32_t t2 = (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

}  // namespace

std::string sha256(std::string_view data) {
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) sha256_block(h, p + i);

  // Padding: 0x80, zeros, then the bit length big-endian; one or two final blocks.
  unsigned char tail[128] = {};
  const std::size_t rest = n - i;
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (rest > 0) std::memcpy(tail, p + i, rest);
  tail[rest] = 0x80;
  // The marker and length need 9 bytes: a rest of 55 just fills one block, while 56 needs a
  // second.
  const std::size_t tail_len = rest + 1 + 8 <= 64 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
  for (int b = 0; b < 8; ++b) tail[tail_len - 1 - b] = static_cast<unsigned char>(bits >> (8 * b));
  for (std::size_t off = 0; off < tail_len; off += 64) sha256_block(h, tail + off);

  std::string out(32, '\0');
  // The result is 32 raw bytes, high byte of each word first, not hex text.
  for (int w = 0; w < 8; ++w)
    for (int b = 0; b < 4; ++b) out[4 * w + b] = static_cast<char>(h[w] >> (24 - 8 * b));
  return out;
}

std::string base64_encode(std::string_view data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three: a 32-byte digest takes 11 groups, or 44 characters.
  out.reserve((data.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = data.size() - i;
  // One byte left gives two characters and two pads: "M" becomes "TQ==".
  if (rest == 1) {
    const std::uint32_t v = std::uint32_t{p[i]} << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    // Two bytes left give three characters and one pad: "Ma" becomes "TWE=".
    const std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// The digest covers the exact bytes, so even a changed blank or line ending in the script gives
// another value.
std::string script_digest(std::string_view script) { return "'sha256-" + base64_encode(sha256(script)) + "'"; }

}  // namespace tamorlink
