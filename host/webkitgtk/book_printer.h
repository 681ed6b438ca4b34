// "🖨 Imprimer…": the page sends a PDF book model; its pages are set off the
// main loop, then handed to GTK's print dialog, which also previews them.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bridge.h"

namespace tessaryn::host {

inline constexpr const char* kPrintOpsPrefix = "print.";

class BookPrinter {
 public:
  using Post = std::function<void(std::function<void()>)>;
  // Under automation, TESSARYN_PRINT_TO_FILE names a PDF the print operation
  // exports to instead of opening the dialog, so a test reads what was printed.
  BookPrinter(GtkWindow* parent, bool automation, Post post);
  ~BookPrinter();  // cancels a book still being set
  void handle(const Request& request, Reply reply);

 private:
  struct Job;
  void print(std::shared_ptr<Job> job);

  GtkWindow* parent_;
  std::string printToFile_;
  Post post_;
  std::shared_ptr<Job> job_;
  std::thread worker_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessaryn::host
