#include "word_count.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "utf8_reader.h"

namespace tessaryn::backups {
namespace {

bool isSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The code point at `i` (advancing `i`); a byte that is not UTF-8 counts as ink.
char32_t nextChar(std::string_view s, size_t& i) {
  auto [code, length] = utf8::at(s, i);
  if (length == 0) return static_cast<unsigned char>(s[i++]);
  i += length;
  return code;
}

bool asciiLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

std::string lowerName(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Compares exact lower-case names, so the caller passes the tag name through lowerName first.
bool separatesWords(const std::string& name) {
  static constexpr std::string_view kBlocks[] = {"br", "div", "p", "li", "h1", "h2", "h3",
                                                 "h4", "h5", "h6", "blockquote"};
  for (auto b : kBlocks)
    if (name == b) return true;
  return false;
}

// End of the tag opening at `i` (just past its ">"), quotes respected; npos when unclosed.
size_t tagEnd(std::string_view s, size_t i) {
  // Holds the quote character that is open, or 0. In <a title="x>y"> the first ">" is inside
  // quotes and does not end the tag.
  char quote = 0;
  for (size_t k = i + 1; k < s.size(); ++k) {
    char c = s[k];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return k + 1;
    }
  }
  return std::string_view::npos;
}

// The character a reference at `i` ("&…;") stands for, and its length; a
// text that is not a known reference stays as it is.
char32_t reference(std::string_view s, size_t i, size_t& length) {
  size_t semi = s.find(';', i);
  // At most 11 characters may stand between "&" and ";". A length of 1 makes the caller step over
  // the "&" alone and read what follows as ordinary text.
  if (semi == std::string_view::npos || semi - i > 12) return length = 1, U'&';
  std::string_view body = s.substr(i + 1, semi - i - 1);
  length = semi - i + 1;
  if (body == "nbsp") return 0xA0;
  if (!body.empty() && body[0] == '#') {
    bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    std::string digits(body.substr(hex ? 2 : 1));
    if (digits.empty()) return length = 1, U'&';
    char* end = nullptr;
    unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    // strtoul stops at the first character that is not a digit of the base, so "&#12z;" stays text
    // while "&#x20;" yields 32, a space.
    if (*end != '\0') return length = 1, U'&';
    return static_cast<char32_t>(code);
  }
  return U'x';  // any other named reference is a visible character
}

}  // namespace

std::size_t wordCount(std::string_view s) {
  std::size_t words = 0;
  bool inWord = false;
  auto see = [&](char32_t c) {
    if (isSpace(c)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++words;
    }
  };
  // Text without any "<" is taken as plain, and its "&" is not decoded: "a&nbsp;b" is one word,
  // but "<b>a</b>&nbsp;b" is two.
  bool markup = s.find('<') != std::string_view::npos;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (markup && c == '<' && i + 1 < s.size()) {
      char n = s[i + 1];
      if (s.substr(i, 4) == "<!--") {
        size_t close = s.find("-->", i + 4);
        // inWord is left alone, so "a<!--x-->b" is one word; an unclosed comment runs to the end.
        i = close == std::string_view::npos ? s.size() : close + 3;
        continue;
      }
      bool closing = n == '/';
      // Anything else after "<" is ordinary text: in "a < b", the sign counts as a word of its
      // own.
      if (asciiLetter(n) || (closing && i + 2 < s.size() && asciiLetter(s[i + 2])) || n == '!' || n == '?') {
        size_t end = tagEnd(s, i);
        if (end == std::string_view::npos) break;  // an unclosed tag swallows the rest
        size_t nameStart = i + (closing ? 2 : 1);
        size_t nameEnd = nameStart;
        while (nameEnd < end && std::isalnum(static_cast<unsigned char>(s[nameEnd]))) ++nameEnd;
        // Opening and closing tags both separate. "<p>a</p><p>b</p>" gives 2 words, "a<b>b</b>"
        // gives 1.
        if (separatesWords(lowerName(s.substr(nameStart, nameEnd - nameStart)))) inWord = false;
        i = end;
        continue;
      }
    }
    if (markup && c == '&') {
      size_t length = 1;
      see(reference(s, i, length));
      i += length;
      continue;
    }
    see(nextChar(s, i));
  }
  return words;
}

}  // namespace tessaryn::backups
