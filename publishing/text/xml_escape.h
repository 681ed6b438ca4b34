#pragma once

#include <string>
#include <string_view>

namespace tessaryn::publishing {

// Escapes "&" (first), "<", ">" and the double quote; the apostrophe stays.
std::string xesc(std::string_view text);

// Appends xesc(text) to out, for writers that build one large string. What
// XML 1.0 forbids never reaches the file: control characters other than tab,
// line feed and carriage return are left out, U+FFFE and U+FFFF too, and
// ill-formed UTF-8 becomes U+FFFD. U+000B (a line break in Word's plain-text
// clipboard) becomes `lineBreak`, markup the caller's format reads as a line
// break, or a space where the format has none.
void appendEscaped(std::string& out, std::string_view text, std::string_view lineBreak = " ");

// The text as it will read once written: what XML forbids left out, U+000B
// as a space. For checks such as "is this title blank".
std::string xmlText(std::string_view text);

// Appends markup that is already escaped (an XHTML body), leaving out what
// XML forbids; U+000B becomes <br/> between tags and a space inside one.
void appendMarkup(std::string& out, std::string_view markup);

}  // namespace tessaryn::publishing
