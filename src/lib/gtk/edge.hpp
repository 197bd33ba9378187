#pragma once
// Every callback GLib, GTK or WebKit calls into our code runs its body through at_edge: an
// exception let through there ends the program, so it is logged and the fallback answered.
#include <cstdio>
#include <exception>
#include <utility>

namespace tamorlink::gtk {

template <class Body, class Fallback>
auto at_edge(const char* where, Body&& body, Fallback&& fallback) noexcept -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s failed: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s failed\n", where);
  }
  try {
    return std::forward<Fallback>(fallback)();
  } catch (...) {
    std::fprintf(stderr, "%s: its fallback failed too\n", where);
    std::fflush(stderr);
    std::terminate();  // nothing sane is left to answer with
  }
}

template <class Body>
void at_edge(const char* where, Body&& body) noexcept {
  at_edge(where, std::forward<Body>(body), [] {});
}

}  // namespace tamorlink::gtk
