// The web process's periodic release is looked up by name in the script engine's library. A WebKit
// that renamed it would leave the program's memory growing without a word, so the installed one is
// checked here.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "memory_release.hpp"

TEST(MemoryRelease, FoundInTheInstalledScriptEngine) {
  // Loaded as the web process has it, whatever the linker kept of this test's own libraries.
  void* engine = dlopen("libjavascriptcoregtk-4.1.so.0", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(engine, nullptr) << dlerror();
  EXPECT_NE(tamorlink::extension::find_memory_release(), nullptr);
}
