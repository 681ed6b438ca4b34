/*
 * Turns a book model sent by the page into printed pages in two stages. handle checks the request
 * on the main loop and starts a worker that typesets into a recording canvas; the worker then
 * posts back, and print runs the GTK operation, which replays the recorded pages. Both stages
 * share one Job, and job_ stays set from acceptance until the answer is sent, so a second request
 * meanwhile is refused.
 */
#include "book_printer.h"

#include <cstdlib>
#include <optional>

#include "book_model.h"
#include "pdf/canvas.h"
#include "pdf/typeset.h"

namespace tessaryn::host {

// Held by the worker, the posted callback and the printer alike. The worker fills pages and error
// before it posts, and print reads them after, so only the cancel flag has to be atomic.
struct BookPrinter::Job {
  publishing::BookModel book;
  publishing::pdf::RecordingCanvas pages;
  std::atomic<bool> cancelled{false};
  std::optional<Error> error;
  Reply reply;
};

namespace {

std::string answer(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

void drawPage(GtkPrintOperation*, GtkPrintContext* context, gint page, gpointer data) {
  const auto& pages = static_cast<publishing::pdf::RecordingCanvas*>(data)->pages();
  // GTK counts pages from 0: with 3 recorded pages, 0 to 2 are drawn and 3 is left blank.
  if (page < 0 || static_cast<size_t>(page) >= pages.size()) return;
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  cairo_set_source_surface(cr, pages[static_cast<size_t>(page)].get(), 0, 0);
  cairo_paint(cr);
}

}  // namespace

BookPrinter::BookPrinter(GtkWindow* parent, bool automation, Post post) : parent_(parent), post_(std::move(post)) {
  const char* toFile = std::getenv("TESSARYN_PRINT_TO_FILE");
  if (automation && toFile && *toFile) printToFile_ = toFile;
}

BookPrinter::~BookPrinter() {
  *alive_ = false;
  // Cancelling before the join lets typesetting stop early instead of holding the window for the
  // whole book. A callback already posted finds alive_ false and does nothing.
  if (job_) job_->cancelled = true;
  if (worker_.joinable()) worker_.join();
}

void BookPrinter::handle(const Request& request, Reply reply) {
  auto op = request.find("op");
  auto model = request.find("model");
  if (op == request.end() || *op != "print.book")
    return reply(errorReply(ErrorCode::unknownOperation, op != request.end() && op->is_string() ? op->get<std::string>() : ""));
  if (model == request.end() || !model->is_string()) return reply(errorReply(ErrorCode::bookModelMissing));
  if (job_) return reply(errorReply(ErrorCode::printAlreadyRunning));
  auto parsed = publishing::parseBookModel(model->get<std::string>());
  if (!parsed) return reply(errorReply(parsed.error()));
  if (parsed.value().format != publishing::BookFormat::Pdf) return reply(errorReply(ErrorCode::pdfModelExpected));

  job_ = std::make_shared<Job>();
  job_->book = std::move(parsed).value();
  job_->reply = std::move(reply);
  // A finished thread stays joinable, and assigning over a joinable std::thread ends the process.
  // With job_ empty the earlier worker has already posted, so this join is short.
  if (worker_.joinable()) worker_.join();
  // The pages are set away from the window's loop; only GTK's dialog runs on it.
  worker_ = std::thread([job = job_, post = post_, alive = std::weak_ptr<bool>(alive_), this] {
    auto done = publishing::pdf::typeset(job->book, job->pages, [&] { return job->cancelled.load(); });
    if (!done) job->error = done.error();
    // `this` is used only after the alive check, which runs on the same loop as the destructor.
    post([job, alive, this] {
      auto living = alive.lock();
      if (!living || !*living) return;
      print(job);
    });
  });
}

void BookPrinter::print(std::shared_ptr<Job> job) {
  auto finish = [this](const std::shared_ptr<Job>& j, const std::string& text) {
    // Cleared before replying, so a new print request made in answer to this one is accepted.
    job_.reset();
    j->reply(text);
  };
  if (job->error) return finish(job, errorReply(*job->error));

  GtkPrintOperation* op = gtk_print_operation_new();
  const bool letter = job->book.paper == publishing::PaperSize::Letter;
  GtkPaperSize* paper = gtk_paper_size_new(letter ? GTK_PAPER_NAME_LETTER : GTK_PAPER_NAME_A4);
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
  gtk_print_operation_set_default_page_setup(op, setup);
  gtk_print_operation_set_n_pages(op, static_cast<gint>(job->pages.pages().size()));
  gtk_print_operation_set_unit(op, GTK_UNIT_POINTS);
  gtk_print_operation_set_use_full_page(op, TRUE);
  gtk_print_operation_set_job_name(op, job->book.title.empty() ? "Tessaryn" : job->book.title.c_str());
  g_signal_connect(op, "draw-page", G_CALLBACK(drawPage), &job->pages);

  GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
  if (!printToFile_.empty()) {
    // The same operation and pages, written by GTK's own PDF export instead of a printer.
    gtk_print_operation_set_export_filename(op, printToFile_.c_str());
    action = GTK_PRINT_OPERATION_ACTION_EXPORT;
  }
  GError* error = nullptr;
  const GtkPrintOperationResult result = gtk_print_operation_run(op, action, parent_, &error);
  std::string reply;
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    reply = errorReply(ErrorCode::printFailed, error ? error->message : "");
  } else {
    // A dialog the user cancels is no error: it answers ok true with printed false.
    reply = answer({{"ok", true},
                    {"printed", result == GTK_PRINT_OPERATION_RESULT_APPLY},
                    {"pages", job->pages.pages().size()}});
  }
  if (error) g_error_free(error);
  g_object_unref(setup);
  gtk_paper_size_free(paper);
  g_object_unref(op);
  finish(job, reply);
}

}  // namespace tessaryn::host
