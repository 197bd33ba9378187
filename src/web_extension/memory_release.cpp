#include "memory_release.hpp"

#include <dlfcn.h>
#include <glib.h>

#include <cstdio>

namespace tamorlink::extension {

namespace {

// The handler and its release(critical, synchronous); both flags are one-byte enums.
constexpr const char* kSingleton = "_ZN3WTF21MemoryPressureHandler9singletonEv";
constexpr const char* kRelease = "_ZN3WTF21MemoryPressureHandler13releaseMemoryENS_8CriticalENS_11SynchronousE";

using Singleton = void* (*)();
using Release = void (*)(void* handler, bool critical, bool synchronous);

Singleton g_singleton = nullptr;
Release g_release = nullptr;

void release_now() {
  // Critical: compiled code and the caches the page can rebuild go too. Synchronous: the
  // collection runs now, before the page goes on, instead of at some later turn.
  g_release(g_singleton(), true, true);
}

}  // namespace

ReleaseMemory find_memory_release() {
  if (!g_singleton || !g_release) {
    g_singleton = reinterpret_cast<Singleton>(dlsym(RTLD_DEFAULT, kSingleton));
    g_release = reinterpret_cast<Release>(dlsym(RTLD_DEFAULT, kRelease));
  }
  return g_singleton && g_release ? &release_now : nullptr;
}

void release_memory_every(unsigned interval_seconds) {
  if (!find_memory_release()) {
    std::fprintf(stderr, "this WebKit has no memory release: what the pages leave behind stays until memory runs short\n");
    return;
  }
  g_timeout_add_seconds(interval_seconds, [](gpointer) -> gboolean {
    release_now();
    return G_SOURCE_CONTINUE;
  }, nullptr);
}

}  // namespace tamorlink::extension
