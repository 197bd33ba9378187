#pragma once
// The web process end of the direct channel to the host (call_channel.hpp). Answers are read
// and their promises settled from this process's main loop.
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <string>

#include "pending_call.hpp"

namespace tamorlink::extension {

// Asks the host for the channel; until it is open, calls take the user-message path.
void open_call_channel(WebKitWebExtension* extension, const std::string& token);

bool call_channel_open();

struct ChannelCall {
  const std::string& token;
  const std::string& command;
  const std::string& args;
  const std::string& headers;
  const std::string& key;
  bool has_bytes;
  const char* bytes;
  std::size_t size;
};

// Sends the call; `p` is settled once its answer is read, or with "channel closed" when the
// channel ends first. False when the channel is not open (then `p` is still the caller's).
bool send_on_call_channel(Pending* p, const ChannelCall& call);

}  // namespace tamorlink::extension
