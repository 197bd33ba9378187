#pragma once
// The host side of the byte channel: calls that carry or return bytes, from the web process
// extension (bytes_channel.hpp) or, without it, as POST requests to the own scheme.
#include <webkit2/webkit2.h>

#include <string>

namespace tamorlink::gtk {

class GtkHost;

// Calls that carry or return bytes travel as a POST to this path of the own scheme, with the
// bytes as the raw body, when the web process extension is not there (it is much faster still).
inline constexpr const char* kIpcPath = "/__host_ipc/";

// Points the context at the extension's folder beside the program, when it is there.
void load_web_extension(WebKitWebContext* context, GtkHost& host);

// A POST to kIpcPath + the URI-encoded command.
void serve_ipc_request(GtkHost& host, WebKitURISchemeRequest* request, const std::string& path);

}  // namespace tamorlink::gtk
