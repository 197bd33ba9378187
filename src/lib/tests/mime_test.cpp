/*
 * Pins down how content types are chosen, either from leading bytes or from a path's ending. Each
 * test walks a table of inputs and expected types, and since EXPECT_EQ does not stop the test, one
 * run reports all rows that differ. The two path lookups have separate tables because they
 * disagree on letter case and on what an unknown ending yields.
 */
#include "mime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tamorlink;
using namespace std::string_literals;

TEST(SniffMime, RecognisesSignatures) {
  // The s suffix keeps zero bytes inside the strings; a plain literal would end at the first one.
  // The mp4 rows split the literal because "f" is a hex digit and would otherwise be read as part
  // of \x20 or \x18. Shared prefixes need a later look: both RIFF rows are told apart by the four
  // bytes at offset 8, WEBP or WAVE.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
      {"GIF89a\x01\0"s, "image/gif"},
      {"GIF87a"s, "image/gif"},
      {"RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
      {"BM\x36\0\0\0\0\0\0\0\x36\0\0\0"s, "image/bmp"},
      {"\0\0\1\0\1\0\x10\x10"s, "image/vnd.microsoft.icon"},
      {"wOFF\0\1\0\0"s, "font/woff"},
      {"wOF2\0\1\0\0"s, "font/woff2"},
      {"\0\1\0\0\0\x0F\0\x80"s, "font/ttf"},
      {"OTTO\0\x0B\0\x80"s, "font/otf"},
      {"\0asm\1\0\0\0"s, "application/wasm"},
      {"%PDF-1.7\n"s, "application/pdf"},
      {"PK\3\4\x14\0\x06\0"s, "application/zip"},
      {"\x1F\x8B\x08\0\0\0\0\0"s, "application/gzip"},
      {"ID3\4\0\0\0\0\0\0"s, "audio/mpeg"},
      {"\xFF\xFB\x90\x64"s, "audio/mpeg"},
      {"\0\0\0\x20" "ftypisom\0\0\2\0"s, "video/mp4"},
      {"\0\0\0\x18" "ftypmp42"s, "video/mp4"},
      {"OggS\0\2\0\0"s, "audio/ogg"},
      {"RIFF\x24\0\0\0WAVEfmt "s, "audio/wav"},
      {"\x1A\x45\xDF\xA3\x9F"s, "video/webm"},
  };
  // Labels a failure with the expected type, as the bytes are mostly unprintable.
  for (const auto& [bytes, mime] : cases) EXPECT_EQ(sniff_mime(bytes), mime) << mime;
}

TEST(SniffMime, RecognisesMarkupAfterLeadingWhitespace) {
  // Tag names match in either case but must end there: "<htmlx>" starts like "<html" and is still
  // plain text. A byte order mark before the tag is skipped like whitespace, whereas the "x" in
  // "x<html>" is not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<!doctype html>\n<html>", "text/html"},
      {"<!DOCTYPE HTML PUBLIC", "text/html"},
      {" \t\r\n<html lang=\"en\">", "text/html"},
      {"<HEAD>", "text/html"},
      {"<script>alert(1)</script>", "text/html"},
      {"<body>", "text/html"},
      {"<!-- comment -->", "text/html"},
      {"\xEF\xBB\xBF<html>", "text/html"},
      {"<p>text</p>", "text/html"},
      {"<?xml version=\"1.0\"?>", "text/xml"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\">", "image/svg+xml"},
      // Not markup: the tag name goes on, or something precedes the "<".
      {"<htmlx>", "text/plain"},
      {"<bold>", "text/plain"},
      {"x<html>", "text/plain"},
  };
  for (const auto& [bytes, mime] : cases) EXPECT_EQ(sniff_mime(bytes), mime) << bytes;
}

TEST(SniffMime, FallsBackToTextOrBinary) {
  // These rows guard against matching too eagerly. "BMW is" shares its first two bytes with a
  // bitmap yet stays text. A zero byte makes "abc\0def" binary, but the leading FF FE makes the
  // next-to-last text row count as text despite its zeros. Empty input is text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {""s, "text/plain"},
      {"{\"a\": 1}\n"s, "text/plain"},
      {"body { margin: 0 }"s, "text/plain"},
      {"BMW is a car maker"s, "text/plain"},
      {"caf\xC3\xA9\tline\r\n"s, "text/plain"},
      {"\xFF\xFEh\0i\0"s, "text/plain"},
      {"\x01\x02\x03\x04"s, "application/octet-stream"},
      {"abc\0def"s, "application/octet-stream"},
  };
  for (const auto& [bytes, mime] : cases) EXPECT_EQ(sniff_mime(bytes), mime) << bytes;
}

TEST(OwnSchemeMime, EndingTable) {
  // The last dot decides, so "a.tar.css" is CSS. Case matters here: "a.JS" is unknown, and unknown
  // or empty endings fall back to text/html, even for "a.png".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.bin", "application/octet-stream"}, {"a.css", "text/css"},          {"a.less", "text/css"},
      {"a.sass", "text/css"},                {"a.styl", "text/css"},         {"a.csv", "text/csv"},
      {"a.html", "text/html"},               {"favicon.ico", "image/vnd.microsoft.icon"},
      {"main-X.js", "text/javascript"},      {"m.mjs", "text/javascript"},   {"i18n/en.json", "application/json"},
      {"a.jsonld", "application/ld+json"},   {"v.mp4", "video/mp4"},         {"a.rtf", "application/rtf"},
      {"i.svg", "image/svg+xml"},            {"a.txt", "text/plain"},        {"a.JS", "text/html"},
      {"a.png", "text/html"},                {"assets/i18n", "text/html"},   {"js", "text/javascript"},  // no ".": the whole path is the ending
      {"a.b/c", "text/html"},                {"a.tar.css", "text/css"},      {"a.", "text/html"},
  };
  for (const auto& [path, mime] : cases) EXPECT_EQ(own_scheme_mime_for_path(path), mime) << path;
}

TEST(FileSchemeMime, EndingTableIgnoresCase) {
  // Unknown endings give an empty string here instead of a default type, leaving the choice to the
  // caller. A dot in a folder name does not count, so "/d.pdf/file" has no ending.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/d/report.PDF", "application/pdf"},
      {"/d/x.jpeg", "image/jpeg"},
      {"/d/x.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"/d/x.xls", "application/vnd.ms-excel"},
      {"/d/x.htm", "text/html"},
      {"/d/0f3a9c_checksum", ""},
      {"/d.pdf/file", ""},
      {"/d/x.exe", ""},
  };
  for (const auto& [path, mime] : cases) EXPECT_EQ(file_scheme_mime_for_path(path), mime) << path;
}

}  // namespace
