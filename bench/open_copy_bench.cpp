// The copy step of opening a document in another application, as the host runs it: prints the
// wall time in seconds and how far the process's peak resident memory grew, in KiB.
// Usage: open_copy_bench <application data folder> <checksum>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "private_copy.hpp"

namespace {

long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <app-data> <checksum>\n", argv[0]);
    return 2;
  }
  const long before = resident_kib();
  const auto start = std::chrono::steady_clock::now();
  auto prepared = tamorlink::file_opening::prepare_document_for_opening(argv[1], argv[2], "Bench document.pdf");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!prepared.document) {
    std::fprintf(stderr, "%s\n", prepared.error.c_str());
    return 1;
  }
  std::printf("%.4f %ld\n", seconds, peak_kib() - before);
  prepared.document.reset();  // the copy goes again
  return 0;
}
