/*
 * Runs the opening against a scripted platform and backend with a real one-thread pool. The test
 * thread plays the main loop: it waits for the chooser step the pool posts, then runs or drops it,
 * which decides how the call ends. Replies come back through a promise, so reading one also waits
 * for the background work. The permit is shared by the whole process, so each test has to leave it
 * free for the next.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <stdexcept>

#include "../../lib/tests/host_fakes.hpp"
#include "open_local_file_with.hpp"
#include "opening_permit.hpp"
#include "safe_display_name.hpp"

namespace tamorlink::file_opening {
namespace {

// Main-thread jobs wait until the test runs or drops them, as a loop would.
class ScriptedLoop : public HostPlatform {
 public:
  // Called from the pool's thread while the test waits, hence the lock and the notification. A
  // refused job is not queued, and the caller answers for it.
  bool post_to_main(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    if (!accepting) return false;
    jobs_.push_back(std::move(job));
    posted_.notify_all();
    return true;
  }
  bool on_main_thread() const override { return false; }
  // Any label but "main" finds no window, which is how a closed window is played.
  WindowOps* window(const std::string& label) override { return label == "main" ? &main_ : nullptr; }
  std::optional<std::string> open_url(const std::string&) override { return std::nullopt; }

  // Waits without a time limit, so call it only where a job is sure to be posted. The job is moved
  // out of the queue, so letting the returned function go unrun destroys what it captured.
  std::function<void()> next_job() {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [this] { return !jobs_.empty(); });
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  bool accepting = true;

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;
  fakes::FakeWindow main_{"main"};
};

// `live` counts copies still in place, not objects: a kept one stays counted after its object is
// gone.
struct Copies {
  std::atomic<int> live{0};
  std::atomic<int> kept{0};
};

class FakeDocument : public PreparedDocument {
 public:
  explicit FakeDocument(Copies& copies) : copies_(copies) { ++copies_.live; }
  ~FakeDocument() override {
    if (!kept_) --copies_.live;
  }
  void keep() override {
    kept_ = true;
    ++copies_.kept;
  }

 private:
  Copies& copies_;
  bool kept_ = false;
};

enum class Chooser { kChoose, kCancel, kLaunchFails, kSetupFails, kHold };

class ScriptedBackend : public OpeningBackend {
 public:
  bool picker_available() override { return true; }
  Preparation prepare(const std::string& app_data, const std::string& checksum, const std::string& name) override {
    // Recorded before any scripted failure and without a lock; tests read it once a posted job or
    // a reply shows that the pool is past this point.
    prepared.push_back(app_data + "|" + checksum + "|" + name);
    if (prepare_throws) throw std::runtime_error("blocking job panicked");
    if (!prepare_error.empty()) return {nullptr, prepare_error};
    return {std::make_shared<FakeDocument>(copies), {}};
  }
  void show_picker(WindowOps& window, std::shared_ptr<PreparedDocument> document, PickerCompletion done) override {
    shown_for.push_back(window.label());
    EXPECT_TRUE(document);
    switch (chooser) {
      // Completes inside the call, so the reply is already set when the posted job returns. Only
      // kHold leaves the call open.
      case Chooser::kChoose: return done(true);
      case Chooser::kCancel: return done(false);
      case Chooser::kLaunchFails: return done(std::string("Failed to execute child process (0x00000008)"));
      case Chooser::kSetupFails: return done(std::string("Could not show the Windows app picker: no display (0x00000001)"));
      // The stored completion holds the operation, and with it the permit, until the test calls
      // it.
      case Chooser::kHold: held = std::move(done); return;
    }
  }

  Chooser chooser = Chooser::kChoose;
  std::string prepare_error;
  bool prepare_throws = false;
  std::vector<std::string> prepared;
  std::vector<std::string> shown_for;
  PickerCompletion held;
  Copies copies;
};

struct Reply {
  // Shared with the responder's callback, so a reply may arrive after this object has moved. A
  // second reply would throw, since a promise takes one value. Declared before the future, which
  // is made from it.
  std::shared_ptr<std::promise<InvokeResult>> promise = std::make_shared<std::promise<InvokeResult>>();
  std::future<InvokeResult> future = promise->get_future();
  Responder responder() const {
    return Responder([p = promise](InvokeResult r) { p->set_value(std::move(r)); });
  }
  // A zero wait only looks at the state, so it shows whether a reply came at once.
  bool ready() const { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  std::string text() {
    // Taking the result empties the future, so the text can be read once per reply.
    const InvokeResult r = future.get();
    return r.ok ? r.value.dump() : "error: " + r.error;
  }
};

class OpenLocalFileWith : public ::testing::Test {
 public:
  void TearDown() override { EXPECT_TRUE(OpeningPermit::instance().is_free()); }

  Reply start(OpenRequest request, const std::string& app_data = "/data/app") {
    Reply reply;
    open_local_file_with(services, app_data, std::move(request), reply.responder());
    return reply;
  }
  static OpenRequest request(std::string checksum = "c1", std::string name = "Fahrplan 12/26: Nord",
                             std::optional<std::string> type = "pdf", std::string window = "main") {
    return {std::move(window), std::move(checksum), std::move(name), std::move(type)};
  }

  ScriptedLoop loop;
  ScriptedBackend backend;
  // Declared after the loop and the backend, so it is destroyed before the two objects its jobs
  // use.
  TaskPool blocking{1};
  OpeningServices services{loop, backend, blocking};
};

TEST_F(OpenLocalFileWith, EachSituationGetsItsReplyAndLeavesOnlyALaunchedCopy) {
  struct Case {
    const char* situation;
    std::function<void(OpenLocalFileWith&)> arrange;
    OpenRequest request;
    // True for the missing window as well, because the window is looked up inside the posted job.
    bool reaches_main;  // the chooser step is posted
    bool drop_job;      // the loop drops it unrun
    std::string reply;
    int copies_left;
  };
  auto set = [](Chooser c) { return [c](OpenLocalFileWith& t) { t.backend.chooser = c; }; };
  auto nothing = [](OpenLocalFileWith&) {};
  const Case cases[] = {
      {"application chosen", set(Chooser::kChoose), request(), true, false, "true", 1},
      {"chooser closed", set(Chooser::kCancel), request(), true, false, "false", 0},
      {"launch fails", set(Chooser::kLaunchFails), request(), true, false,
       "error: Failed to execute child process (0x00000008)", 0},
      {"chooser set-up fails", set(Chooser::kSetupFails), request(), true, false,
       "error: Could not show the Windows app picker: no display (0x00000001)", 0},
      {"main-thread job dropped", nothing, request(), true, true, "error: channel closed", 0},
      {"window gone", nothing, request("c1", "a", "pdf", "other"), true, false, "error: window not found", 0},
      {"preparation fails", [](auto& t) { t.backend.prepare_error = kNotAvailable; }, request(), false, false,
       std::string("error: ") + kNotAvailable, 0},
      {"preparation ends abnormally", [](auto& t) { t.backend.prepare_throws = true; }, request(), false, false,
       "error: blocking job panicked", 0},
      {"loop no longer takes jobs", [](auto& t) { t.loop.accepting = false; }, request(), false, false,
       "error: the event loop no longer accepts jobs", 0},
  };
  // The cases share one fixture, so what an earlier one changed is set back here. The chooser's
  // script is not: cases that do not arrange it end before the chooser is shown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    backend.copies.live = 0;
    backend.prepare_error.clear();
    backend.prepare_throws = false;
    loop.accepting = true;
    c.arrange(*this);
    Reply reply = start(c.request);
    if (c.reaches_main) {
      auto job = loop.next_job();
      // A dropped job dies at the end of this block with its reference to the operation; the reply
      // follows once the pool's job has let go of its own.
      if (!c.drop_job) job();
    }
    // Reading the reply waits for the end of the operation, so it must precede the two checks
    // below.
    EXPECT_EQ(reply.text(), c.reply);
    EXPECT_TRUE(OpeningPermit::instance().is_free());
    // A launched application keeps its copy; every other ending leaves 0.
    EXPECT_EQ(backend.copies.live, c.copies_left);
  }
}

TEST_F(OpenLocalFileWith, ChecksRunInOrderBeforeAnyFileIsTouched) {
  struct Case {
    std::string app_data;
    OpenRequest request;
    std::string reply;
  };
  // The first rows carry several faults at once, so the reply shows which check comes first: the
  // folder before the type, and the type before the empty checksum. The last two types are empty
  // and 11 letters long, just outside the range of 1 to 10.
  const Case cases[] = {
      {"", request("", "a", "p-f"), "error: unknown path"},
      {"/data/app", request("", "a", "p-f"), std::string("error: ") + kInvalidFileType},
      {"/data/app", request("c1", "a", ""), std::string("error: ") + kInvalidFileType},
      {"/data/app", request("c1", "a", "abcdefghijk"), std::string("error: ") + kInvalidFileType},
  };
  for (const Case& c : cases) {
    Reply reply = start(c.request, c.app_data);
    EXPECT_EQ(reply.text(), c.reply);
  }
  // The replies above were given inside the call itself, so nothing is left running that could
  // still add an entry.
  EXPECT_TRUE(backend.prepared.empty());
}

TEST_F(OpenLocalFileWith, PreparesUnderTheDisplayNameAndShowsTheChooserForTheCallingWindow) {
  Reply reply = start(request("Q7x-9", "Fahrplan 12/26: Nord", "pdf"));
  loop.next_job()();
  EXPECT_EQ(reply.text(), "true");
  // The slash and the colon each become an underscore, and the type is added as the suffix.
  EXPECT_EQ(backend.prepared, std::vector<std::string>{"/data/app|Q7x-9|Fahrplan 12_26_ Nord.pdf"});
  EXPECT_EQ(backend.shown_for, std::vector<std::string>{"main"});

  Reply untyped = start(request("Q7x-9", "", std::nullopt));
  loop.next_job()();
  EXPECT_EQ(untyped.text(), "true");
  // Without a name or a type the checksum serves as the whole name, with no suffix.
  EXPECT_EQ(backend.prepared.back(), "/data/app|Q7x-9|Q7x-9");
}

TEST_F(OpenLocalFileWith, ASecondCallWhileTheChooserShowsAnswersFalseAtOnce) {
  backend.chooser = Chooser::kHold;
  Reply first = start(request());
  // Runs the chooser step, which stores the completion and returns with the first call still open.
  loop.next_job()();
  ASSERT_TRUE(backend.held);
  EXPECT_FALSE(first.ready());

  Reply second = start(request("c2"));
  // Ready with no further job run: the permit was refused before anything was handed to the pool.
  EXPECT_TRUE(second.ready());
  EXPECT_EQ(second.text(), "false");
  // One entry, from the first call; the second never reached the preparation.
  EXPECT_EQ(backend.prepared.size(), 1u);

  backend.held(true);
  EXPECT_EQ(first.text(), "true");
  EXPECT_EQ(backend.copies.live, 1);

  // The earlier application still has its copy; a new opening starts all the same.
  backend.chooser = Chooser::kCancel;
  Reply third = start(request("c3"));
  loop.next_job()();
  EXPECT_EQ(third.text(), "false");
  // The cancelled third copy is gone again; the one counted belongs to the first call.
  EXPECT_EQ(backend.copies.live, 1);
}

TEST_F(OpenLocalFileWith, APermitIsFreedBeforeTheReplyGoesOut) {
  bool free_when_replied = false;
  backend.chooser = Chooser::kCancel;
  open_local_file_with(services, "/data/app", request(), Responder([&](InvokeResult) {
    // Samples the permit from within the reply, since a check after the job could not tell which
    // came first.
    free_when_replied = OpeningPermit::instance().is_free();
  }));
  loop.next_job()();
  EXPECT_TRUE(free_when_replied);
}

}  // namespace
}  // namespace tamorlink::file_opening
