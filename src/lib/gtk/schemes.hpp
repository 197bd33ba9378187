#pragma once
// The two URI schemes: `tamorlink` serves the embedded client (and takes the byte channel's
// fallback requests), `asset` serves stored documents by scope.
#include <webkit2/webkit2.h>

#include "scheme_types.hpp"

namespace tamorlink::gtk {

class GtkHost;

// Registers both schemes on the context, as secure and CORS-enabled.
void register_schemes(WebKitWebContext* context, GtkHost& host);

// Answers a scheme request; main thread only.
void finish_scheme_request(WebKitURISchemeRequest* request, const SchemeResponse& response);

}  // namespace tamorlink::gtk
