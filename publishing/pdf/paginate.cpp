#include "paginate.h"

#include <algorithm>

namespace tessaryn::publishing::pdf {
namespace {

// Rows an item needs on the page where it starts: all of it when it cannot be
// cut, else its shortest first piece (and the (MORE) row a cut speech needs).
int leastFirstPiece(const FlowItem& item) {
  if (item.keepWithNext || item.lines < 2 * item.minSplit) return item.lines;
  return item.minSplit + (item.speech >= 0 ? 1 : 0);
}

// What must follow an item on its page: the items it is kept with.
int keptTail(const std::vector<FlowItem>& items, std::size_t i) {
  int need = 0;
  while (items[i].keepWithNext && i + 1 < items.size() && !items[i + 1].newPage) {
    ++i;
    need += items[i].gapBefore + leastFirstPiece(items[i]);
    if (!items[i].keepWithNext) break;
  }
  return need;
}

// True when the next item carries on the same speech, so a break after this
// one needs a free row for (MORE).
bool speechGoesOn(const std::vector<FlowItem>& items, std::size_t i) {
  return items[i].speech >= 0 && i + 1 < items.size() && items[i + 1].speech == items[i].speech &&
         !items[i + 1].isCue;
}

class Pager {
 public:
  Pager(const std::vector<FlowItem>& items, int rows) : items_(items), rows_(rows) {}

  std::vector<Page> run() {
    for (std::size_t i = 0; i < items_.size(); ++i) place(i);
    if (!page_.slices.empty() || pages_.empty()) pages_.push_back(std::move(page_));
    return std::move(pages_);
  }

 private:
  bool atTop() const { return page_.slices.empty(); }

  void put(std::size_t i, int firstLine, int count, int gap) {
    row_ += gap;
    page_.slices.push_back({i, firstLine, count, row_});
    row_ += count;
  }

  void flush(int continuedSpeech) {
    if (continuedSpeech >= 0) page_.moreRow = std::min(row_, rows_ - 1);
    pages_.push_back(std::move(page_));
    page_ = {};
    row_ = 0;
    if (continuedSpeech >= 0) {
      page_.contdSpeech = continuedSpeech;
      row_ = 1;
    }
  }

  int lastSpeechOnPage() const {
    return atTop() ? page_.contdSpeech : items_[page_.slices.back().item].speech;
  }

  void place(std::size_t i) {
    const FlowItem& it = items_[i];
    if (it.newPage && !atTop()) flush(-1);
    if (it.newPage && atTop()) row_ = std::max(row_, std::clamp(it.firstRow, 0, rows_ - 1));
    const int more = speechGoesOn(items_, i) ? 1 : 0;
    int done = 0;
    while (done < it.lines) {
      const bool top = atTop();
      const int gap = top || done > 0 ? 0 : it.gapBefore;
      const int remaining = it.lines - done;
      const int room = rows_ - row_ - gap;
      const int tail = done == 0 ? keptTail(items_, i) : 0;
      if (remaining + more + tail <= room || (top && remaining + more <= room)) {
        put(i, done, remaining, gap);
        return;
      }
      const int cutReserve = it.speech >= 0 ? 1 : 0;
      const int first = room - cutReserve;
      const bool cuttable = !it.keepWithNext && !it.isCue;
      if (cuttable && first >= (top ? 1 : it.minSplit) && (top || remaining - first >= it.minSplit)) {
        put(i, done, first, gap);
        done += first;
        flush(it.speech);
        continue;
      }
      if (top) {  // taller than a page: cut where the page ends
        const int forced = std::max(1, std::min(remaining, first));
        put(i, done, forced, gap);
        done += forced;
        if (done < it.lines) flush(it.speech);
        continue;
      }
      const bool sameSpeech = it.speech >= 0 && lastSpeechOnPage() == it.speech && (!it.isCue || done > 0);
      flush(sameSpeech ? it.speech : -1);
    }
  }

  const std::vector<FlowItem>& items_;
  const int rows_;
  std::vector<Page> pages_;
  Page page_;
  int row_ = 0;
};

}  // namespace

std::vector<Page> paginate(const std::vector<FlowItem>& items, int rows) {
  return Pager(items, std::max(rows, 4)).run();
}

}  // namespace tessaryn::publishing::pdf
