#pragma once
// A page's strings as the host receives them: every character. A C string ends at a NUL and the
// engine's plain conversion at a lone surrogate, and either would turn "plugin:app|name\0x" into
// a name the host knows.
#include <jsc/jsc.h>

#include <string>

namespace tamorlink::extension {

// The UTF-8 bytes of a string value, NULs included. For the texts the page script builds with
// JSON.stringify, which writes a lone surrogate as an escape.
std::string page_text(JSCValue* value);

// A name (a command, an argument key) exactly, or `valid` turned false when the string holds a
// lone surrogate, which no UTF-8 text can carry.
std::string page_name(JSCValue* value, bool* valid);

// Bytes from the host (which may be any: a file name) as a string of the page: whole, NULs kept,
// each invalid sequence U+FFFD.
JSCValue* page_string(JSCContext* context, const std::string& bytes);

}  // namespace tamorlink::extension
