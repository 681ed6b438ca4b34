// Writes the C++ header of the page's stored keys from ui/platform/keys.js:
// node tools/page-keys-header.mjs OUT.h
import { writeFileSync, readFileSync, existsSync } from "node:fs";
import { KEY, PREFIX, VERSION_COUNT_MEMBER, WORDS_MEMBER } from "../ui/platform/keys.js";

const camel = (name) => "k" + name[0].toUpperCase() + name.slice(1);
const literal = (s) => JSON.stringify(s);

export function header() {
  const lines = [
    "// Generated from ui/platform/keys.js at build time: do not edit.",
    "#pragma once",
    "",
    "#include <string>",
    "#include <string_view>",
    "",
    "namespace tessaryn::keys {",
    "",
  ];
  for (const [name, value] of Object.entries(KEY)) lines.push(`inline constexpr std::string_view ${camel(name)} = ${literal(value)};`);
  for (const [name, value] of Object.entries(PREFIX))
    lines.push(`inline constexpr std::string_view ${camel(name)}Prefix = ${literal(value)};`);
  lines.push(`inline constexpr std::string_view kWordsMember = ${literal(WORDS_MEMBER)};`);
  lines.push(`inline constexpr std::string_view kVersionCountMember = ${literal(VERSION_COUNT_MEMBER)};`);
  lines.push(
    "",
    "inline std::string orderKey(std::string_view file) { return std::string(kOrderPrefix).append(file); }",
    "inline std::string cardKey(std::string_view file, std::string_view id) {",
    '  return std::string(kCardPrefix).append(file).append(":").append(id);',
    "}",
    "inline std::string versionsKey(std::string_view file, std::string_view id) {",
    '  return std::string(kVersionsPrefix).append(file).append(":").append(id);',
    "}",
    "inline std::string notesKey(std::string_view file) { return std::string(kNotesPrefix).append(file); }",
    "inline std::string oldProjectKey(std::string_view file) { return std::string(kProjectPrefix).append(file); }",
    "",
    "}  // namespace tessaryn::keys",
    "",
  );
  return lines.join("\n");
}

if (process.argv[2]) {
  const out = process.argv[2];
  const text = header();
  // Left untouched when unchanged, so nothing rebuilds for nothing.
  if (!existsSync(out) || readFileSync(out, "utf8") !== text) writeFileSync(out, text);
}
