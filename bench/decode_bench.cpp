// The bridge's decoding of a call against plain (unordered) JSON parsing of the same text, both
// ways a call comes: a script message, and the arguments text of a call on the direct socket.
// Usage: decode_bench [keys, default 100000] [rounds, default 9]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "page_message.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kToken(48, 'a');

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double seconds_of(const std::function<bool()>& work) {
  const auto start = Clock::now();
  if (!work()) {
    std::fprintf(stderr, "the text did not decode\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One payload: an object of `keys` keys in no sorted order, or a list of `keys` / 4 objects of 4 keys.
std::string payload_text(int keys, bool one_object) {
  std::string text = one_object ? "{" : "[";
  for (int i = 0; i < keys; ++i) {
    const int n = static_cast<int>((static_cast<long long>(i) * 7919) % keys);
    if (!one_object && i % 4 == 0) text += i ? "},{" : "{";
    else if (i) text += ",";
    text += "\"key" + std::to_string(one_object ? n : i % 4) + "\":\"value " + std::to_string(n) + "\"";
  }
  return text + (one_object ? "}" : "}]");
}

void compare(const char* what, const std::string& text, const std::function<bool()>& decode, int rounds) {
  std::vector<double> plain, decoded;
  for (int i = 0; i < rounds; ++i) {
    // Alternating order, so neither side always meets a warmer machine.
    const auto parse_plain = [&] {
      plain.push_back(seconds_of([&] { return !nlohmann::json::parse(text, nullptr, false).is_discarded(); }));
    };
    const auto run_decode = [&] { decoded.push_back(seconds_of(decode)); };
    if (i % 2) {
      run_decode();
      parse_plain();
    } else {
      parse_plain();
      run_decode();
    }
  }
  const double p = median(plain), d = median(decoded);
  std::printf("  %-28s %8.1f ms  plain %7.1f ms  ratio %5.2f\n", what, d * 1000, p * 1000, d / p);
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  if (keys < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: %s [keys] [rounds]\n", argv[0]);
    return 2;
  }
  for (const bool one_object : {true, false}) {
    const std::string args = "{\"event\":\"bench\",\"payload\":" + payload_text(keys, one_object) + "}";
    const std::string message = "{\"token\":\"" + kToken + "\",\"cmd\":\"plugin:event|emit\",\"args\":" + args + "}";
    std::printf("%d keys %s (%.0f KB), %d rounds, medians:\n", keys, one_object ? "in one object" : "in objects of 4",
                message.size() / 1000.0, rounds);
    compare("script message", message, [&] { return tamorlink::decode_script_message(message, kToken).has_value(); },
            rounds);
    compare("direct socket arguments", args,
            [&] { return tamorlink::decode_bytes_call("plugin:event|emit", args, "", "", "").has_value(); }, rounds);
  }
  return 0;
}
