#pragma once

#include <optional>
#include <string>

namespace vantrel {

// Lists of URIs as file managers drag them (text/uri-list, RFC 2483): one URI a line, lines ending in CRLF or LF,
// lines starting with '#' comments. Every string holds bytes; a path comes back as the bytes its escapes stand for.

// The path of the one local file the list names. None when the list names nothing, or more than one thing, or when
// its one entry is not a local file: URI: another scheme, a host other than localhost and thisHost (this machine's
// name; empty when it is not known), a query or a fragment, a control character, a malformed escape, an escaped NUL
// or slash, or a path that is not absolute.
std::optional<std::string> SingleLocalPath(const std::string& list, const std::string& thisHost);

// Whether text offered as plain text is a URI list rather than words: one of its entries starts with a scheme and
// ":/", or is a file: URI. Such text is taken as a list, never as text to put into a field.
bool WrittenAsUris(const std::string& text);

} // namespace vantrel
