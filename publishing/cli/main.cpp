// tessaryn-book: writes a book from a model file, or lists a manuscript's paragraphs.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "book.h"
#include "manuscript.h"

namespace pub = tessaryn::publishing;

namespace {

// Bad arguments print this text alone to stderr through usage(); --help prints it to stdout with
// kHelp after it.
constexpr const char* kUsage =
    "usage: tessaryn-book MODEL.json [--out FILE | --out-dir DIR] [--id BOOK-ID] [--modified STAMP]\n"
    "                     [--layout manuscript|screenplay|play] [--paper a4|letter]\n"
    "       tessaryn-book --read MANUSCRIPT.docx|.odt [--name FILE-NAME]\n"
    "\n"
    "The first form writes the book the model describes (EPUB, DOCX, ODT or PDF)\n"
    "and prints its path; the file is named after the title unless --out is given.\n"
    "An --out FILE ending in .pdf, --layout or --paper writes the model's blocks as a PDF.\n"
    "The second prints the manuscript's paragraphs as JSON, one per line.\n";

constexpr const char* kHelp =
    "\n"
    "  --out FILE         write the book to FILE\n"
    "  --out-dir DIR      write the book into DIR under its own name (default: .)\n"
    "  --id BOOK-ID       the book's identifier (EPUB) instead of a new one\n"
    "  --modified STAMP   the modification time written in the book instead of now\n"
    "  --layout LAYOUT    PDF page layout: manuscript (default), screenplay or play\n"
    "  --paper SIZE       PDF paper: a4 (default) or letter\n"
    "  --name FILE-NAME   with --read: the name the format is taken from\n"
    "  -h, --help         print this help;  -V, --version  print the version\n"
    "\n"
    "Exit status: 0 success, 1 unreadable input or unwritable book, 2 bad usage.\n";

// An empty file gives an empty string and one that cannot be opened gives nullopt, so callers must
// test the optional, not the text.
std::optional<std::string> readFile(const std::string& path) {
  // Binary mode keeps newline translation from altering the bytes of a ZIP-based manuscript.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(data).str();
}

// Returns the exit status so that callers can write "return fail(...)". Status 1 covers input and
// output failures; bad arguments go through usage() and give 2.
int fail(const std::string& message) {
  std::cerr << "tessaryn-book: " << message << "\n";
  return 1;
}

int usage() {
  std::cerr << kUsage;
  return 2;
}

// The format is chosen from `name`, while `path` is only opened, so a file stored without an
// extension can still be read as ODT by passing a name that ends in ".odt".
int readManuscript(const std::string& path, const std::string& name) {
  const auto bytes = readFile(path);
  if (!bytes) return fail("lecture impossible : " + path);
  const auto paragraphs = pub::readDocParas(name, *bytes);
  if (!paragraphs) return fail(tessaryn::logText(paragraphs.error()));
  // The separator goes before each object, which leaves no comma after the last one. An empty
  // manuscript prints "[" and "]" on two lines.
  std::string out = "[";
  for (std::size_t i = 0; i < paragraphs.value().size(); ++i) {
    const auto& p = paragraphs.value()[i];
    const nlohmann::json line = {{"text", p.text}, {"level", p.level}};
    out += i == 0 ? "\n" : ",\n";
    // Indent -1 keeps each object on one line, with its keys sorted: {"level":1,"text":"Intro"}.
    // The replace handler writes U+FFFD for ill-formed UTF-8, where the default one would throw.
    out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  out += "\n]\n";
  std::cout << out;
  return 0;
}

// An unset member leaves the model's own value in place. Set values are copied into the model as
// typed, without a check here.
struct PdfChoice {
  std::optional<std::string> layout, paper;
};

// The model as a PDF one: the CLI's choices over the model's own.
std::optional<std::string> asPdfModel(const std::string& model, const PdfChoice& choice) {
  // With exceptions off, broken JSON gives a discarded value, which is not an object either, so
  // one test covers both bad syntax and a wrong top-level type.
  auto root = nlohmann::json::parse(model, nullptr, false);
  if (!root.is_object()) return std::nullopt;
  // Assignment adds a missing key or replaces an existing one, and the other keys stay. A "docx"
  // model with --paper letter becomes "pdf" with paper "letter" and gains no layout key.
  root["format"] = "pdf";
  if (choice.layout) root["layout"] = *choice.layout;
  if (choice.paper) root["paper"] = *choice.paper;
  return root.dump();
}

int writeBook(const std::string& modelPath, const std::optional<std::string>& outFile, const std::string& outDir,
              const pub::BookOptions& options, const PdfChoice& pdf) {
  auto model = readFile(modelPath);
  if (!model) return fail("lecture impossible : " + modelPath);
  // A model that already asks for a PDF is passed on as it is (a novel's model is large).
  const bool pdfAsked = model->find("\"format\":\"pdf\"") != std::string::npos;
  // --layout and --paper need the rewrite whatever the model's format; a .pdf name needs it only
  // if the search above found nothing. That search matches the compact spelling alone, so a PDF
  // model written with spaces is converted again and keeps its format. Quotes inside JSON strings
  // are escaped, so a book's text cannot match.
  if (pdf.layout || pdf.paper || (outFile && outFile->ends_with(".pdf") && !pdfAsked)) {
    auto converted = asPdfModel(*model, pdf);
    // A model that cannot be converted goes on unchanged, so the error shown is the one from
    // pub::writeBook.
    if (converted) model = std::move(converted);
  }
  const auto book = pub::writeBook(*model, options);
  if (!book) return fail(tessaryn::logText(book.error()));
  // A notice does not stop the export. It goes to stderr so that stdout holds nothing but the
  // path.
  if (book.value().notice) std::cerr << "tessaryn-book: " << tessaryn::logText(*book.value().notice) << "\n";

  // --out wins over --out-dir and over the book's own file name.
  const std::filesystem::path target = outFile ? std::filesystem::path(*outFile)
                                               : std::filesystem::path(outDir) / book.value().fileName;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(book.value().bytes.data(), static_cast<std::streamsize>(book.value().bytes.size()));
  // Closing flushes the buffer, so the test below also catches a write that fails only at that
  // point, such as on a full disk.
  out.close();
  if (!out) return fail("écriture impossible : " + target.string());
  std::cout << target.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> readPath, name, outFile, modelPath;
  std::string outDir = ".";
  pub::BookOptions options;
  PdfChoice pdf;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-h" || a == "--help") {
      std::cout << kUsage << kHelp;
      return 0;
    }
    if (a == "-V" || a == "--version") {
      std::cout << "tessaryn-book " << TESSARYN_VERSION << "\n";
      return 0;
    }
    // This test must come before the chain below, where ++i would otherwise step past the end of
    // args.
    if ((a == "--read" || a == "--name" || a == "--out" || a == "--out-dir" || a == "--id" || a == "--modified" ||
         a == "--layout" || a == "--paper") &&
        !hasValue) {
      return usage();
    }
    // ++i consumes the value, so it is not examined as an option: "--out --help" writes to a file
    // named "--help". A repeated option keeps its last value.
    if (a == "--read") readPath = args[++i];
    else if (a == "--name") name = args[++i];
    else if (a == "--out") outFile = args[++i];
    else if (a == "--out-dir") outDir = args[++i];
    else if (a == "--id") options.bookId = args[++i];
    else if (a == "--modified") options.modified = args[++i];
    else if (a == "--layout") pdf.layout = args[++i];
    else if (a == "--paper") pdf.paper = args[++i];
    else if (!a.starts_with("--") && !modelPath) modelPath = a;
    else return usage();
  }

  // Exactly one of the two forms must be chosen; giving both a manuscript and a model, or neither,
  // ends in usage().
  if (readPath && !modelPath) {
    const std::string fileName = name ? *name : std::filesystem::path(*readPath).filename().string();
    return readManuscript(*readPath, fileName);
  }
  if (modelPath && !readPath) return writeBook(*modelPath, outFile, outDir, options, pdf);
  return usage();
}
