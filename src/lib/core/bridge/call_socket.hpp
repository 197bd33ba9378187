#pragma once
// The host's end of one direct call socket (call_socket_wire.hpp): reads the calls until the
// socket ends and writes each answer from whatever thread it arrives on.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "call_socket_wire.hpp"
#include "invoke.hpp"

namespace tamorlink {

// One call as it came: the texts as the page script sent them, and its bytes.
struct SocketCall {
  std::string token;
  std::string command;
  std::string args;     // JSON text
  std::string headers;  // JSON text
  std::string key;      // the argument the bytes stand for; "" = the whole payload
  std::string body;
  bool has_bytes = false;
};

class CallSocket : public std::enable_shared_from_this<CallSocket> {
 public:
  using Dispatch = std::function<void(SocketCall, Responder)>;

  explicit CallSocket(int fd);  // takes the descriptor over
  ~CallSocket();
  CallSocket(const CallSocket&) = delete;
  CallSocket& operator=(const CallSocket&) = delete;

  // Every call goes to `dispatch` with a responder that answers it on this socket; a call
  // dropped unanswered gets "channel closed". Returns when the socket ends or a head breaks the
  // limits. Blocks: a thread of its own.
  void serve(const Dispatch& dispatch);

  // Ends serve(); answers after it are dropped.
  void shut();

  // Calls the page function `handler` back with `argument_json`, from any thread, in order with
  // the answers written after it.
  void call_back(std::uint64_t handler, const std::string& argument_json);

 private:
  void reply(std::uint32_t id, InvokeResult result);
  void send_frame(const call_socket::ReplyHead& head, const std::string& prefix, const std::string& body);

  int fd_;
  std::mutex write_mutex_;
  bool broken_ = false;
};

}  // namespace tamorlink
