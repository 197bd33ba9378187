#pragma once
// WebKit's own memory release, the one its web process runs when the system runs short of memory:
// caches, compiled script and a full collection. WebKitGTK has no API to ask for it, so it is
// found by name in the script engine's library; a WebKit without it leaves the lookup empty.

namespace tamorlink::extension {

using ReleaseMemory = void (*)();

// The release, or nullptr when this WebKit does not have it.
ReleaseMemory find_memory_release();

// Runs the release every `interval_seconds` on this process's main loop, if it was found. What the
// pages leave behind (compiled script of the pages gone, style and font caches) otherwise stays
// until memory runs short, which on a machine with room to spare never happens.
void release_memory_every(unsigned interval_seconds);

}  // namespace tamorlink::extension
