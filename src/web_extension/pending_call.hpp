#pragma once
// A call of the page waiting for the host's answer, in the web process: its promise and how it
// is settled. Shared by the two ways a call travels (a user message, or the direct channel).
#include <webkit2/webkit-web-extension.h>

#include <string>

namespace tamorlink::extension {

struct Pending {
  JSCContext* context;
  JSCValue* resolve = nullptr;
  JSCValue* reject = nullptr;
  int exchange = -1;  // the exchange file of a user-message call, or -1
};

// Settles the promise with `with` (taken over) and frees the call.
void settle(Pending* p, JSCValue* with, bool ok);
void settle_error(Pending* p, const char* text);
// With any bytes the host sent (a file name, a refused name with a NUL): whole, as page_string.
void settle_error(Pending* p, const std::string& text);
// Settles with the JSON value `text`, or an error when it does not read.
void settle_json(Pending* p, const char* text);

// Calls the page function `handler` of the host's page script with its argument (JSON text, as
// the script expects it); nothing while our own page is not the main frame's document.
void run_page_callback(double handler, const char* argument_json);

// A new ArrayBuffer of `size` bytes and where its bytes are. It has to be JSC's own memory:
// the web process aborts on a buffer over outside memory (a mapping of a file, say).
JSCValue* new_buffer(JSCContext* context, gsize size, char** data);

}  // namespace tamorlink::extension
