/*
 * Carries one opening from the calling thread over the blocking pool to the main thread. The
 * permit is tried first, and a shared Operation then holds the responder, the permit, the request
 * and the prepared copy while each stage passes a reference to the next. A stage that cannot go on
 * ends the operation itself, and the chooser's completion ends the rest; these paths meet in one
 * function that settles the call once.
 */
#include "open_local_file_with.hpp"

#include <exception>
#include <memory>
#include <mutex>

#include "opening_permit.hpp"
#include "safe_display_name.hpp"

namespace tamorlink::file_opening {

// Plain range comparisons keep the locale out of it, so bytes of multi-byte UTF-8 fail; "../c1"
// fails at its first full stop.
bool valid_checksum(const std::string& checksum) {
  if (checksum.empty()) return false;
  for (char c : checksum) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

namespace {

constexpr const char kUnknownFolder[] = "unknown path";
constexpr const char kWindowNotFound[] = "window not found";
constexpr const char kLoopClosed[] = "the event loop no longer accepts jobs";

// One opening on its way. Whoever drops the last reference without finishing settles the
// call with "channel closed"; members go in reverse order: the copy first, then the permit,
// then the answer.
struct Operation {
  Operation(Responder r, OpeningPermit::Token t, OpenRequest q)
      : responder(std::move(r)), token(std::move(t)), request(std::move(q)) {}

  // Once: the copy is removed unless an application has it, the permit is freed, then the reply.
  void finish(PickerOutcome outcome) {
    std::shared_ptr<PreparedDocument> doc;
    {
      // Only the flag and the hand-over need the lock; removing the copy and replying run outside
      // it.
      std::lock_guard lock(mutex);
      if (finished) return;
      finished = true;
      doc = std::move(document);
    }
    // Null when the outcome holds text, so the three endings stay apart: launched, cancelled,
    // failed.
    const bool* launched = std::get_if<bool>(&outcome);
    if (doc && launched && *launched) doc->keep();
    doc.reset();
    // Freed before the reply, so a caller that opens again on receiving it is not turned away.
    token.release();
    if (launched)
      responder.ok(*launched);
    else
      responder.fail(std::get<std::string>(outcome));
  }
  void fail(std::string text) { finish(PickerOutcome(std::move(text))); }

  Responder responder;
  OpeningPermit::Token token;
  OpenRequest request;
  std::mutex mutex;
  bool finished = false;
  std::shared_ptr<PreparedDocument> document;
};

void show_on_main(const OpeningServices& services, const std::shared_ptr<Operation>& op) {
  WindowOps* window = services.platform.window(op->request.window_label);
  if (!window) {
    op->fail(kWindowNotFound);
    return;
  }
  // Copied, not moved: the operation needs its own reference to keep the document after a launch.
  std::shared_ptr<PreparedDocument> document;
  {
    std::lock_guard lock(op->mutex);
    document = op->document;
  }
  services.backend.show_picker(*window, std::move(document), [op](PickerOutcome outcome) { op->finish(std::move(outcome)); });
}

void prepare_on_blocking_pool(OpeningServices services, const std::shared_ptr<Operation>& op, const std::string& app_data,
                              const std::string& display_name) {
  Preparation prepared;
  // An exception becomes the reply's text instead of leaving the pool's job.
  try {
    prepared = services.backend.prepare(app_data, op->request.checksum, display_name);
  } catch (const std::exception& e) {
    op->fail(e.what());
    return;
  } catch (...) {
    op->fail("the preparation ended abnormally");
    return;
  }
  if (!prepared.document) {
    op->fail(prepared.error);
    return;
  }
  {
    // Stored before the post, because the main-thread job reads it.
    std::lock_guard lock(op->mutex);
    op->document = std::move(prepared.document);
  }
  // A job the loop drops unrun takes its reference along, and the call settles "channel closed".
  if (!services.platform.post_to_main([services, op] { show_on_main(services, op); })) op->fail(kLoopClosed);
}

}  // namespace

void open_local_file_with(const OpeningServices& services, const std::string& app_data, OpenRequest request,
                          Responder responder) {
  std::optional<OpeningPermit::Token> token = OpeningPermit::instance().try_take();
  if (!token) {
    responder.ok(false);
    return;
  }
  // The permit now belongs to the operation, so the early returns below free it through fail.
  auto op = std::make_shared<Operation>(std::move(responder), std::move(*token), std::move(request));
  if (app_data.empty()) return op->fail(kUnknownFolder);
  std::optional<std::string> display_name =
      safe_display_name(op->request.file_name, op->request.file_type, op->request.checksum);
  if (!display_name) return op->fail(kInvalidFileType);
  // The copied services still refer to the caller's objects, which must outlive the job.
  services.blocking.spawn([services, op, app_data, name = std::move(*display_name)] {
    prepare_on_blocking_pool(services, op, app_data, name);
  });
}

}  // namespace tamorlink::file_opening
