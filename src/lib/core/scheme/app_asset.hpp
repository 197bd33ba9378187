#pragma once
// The own scheme `tamorlink`: serves the embedded client files.
#include <string_view>

#include "file_table.hpp"
#include "scheme_types.hpp"

namespace tamorlink {

// request_path: the URI's path exactly as received (percent-encoded, no query).
SchemeResponse serve_app_asset(const FileTable& files, std::string_view request_path);

// Whether a document at `uri` may be shown where the webview is about to show it. Documents of
// our own scheme only as the window's own page, never inside a frame: a framed client would share
// the window's storage. Their framing headers alone do not do it: WebKitGTK does not apply them
// to documents of a registered scheme. The window shows nothing else: a page of another address
// there (a link in server HTML, a dropped file) would replace the client until a restart.
bool document_allowed_there(std::string_view uri, std::string_view own_scheme, bool window_document);

}  // namespace tamorlink
