// The fixture of the search engine's tests: the document file engine's
// fixture (headless session, scripted boxes, files from descriptions),
// the engine's window services replaced so that found documents are
// "loaded" by walking their records for hits, and helpers that read one
// term, run a whole query and collect the matching documents with their
// hits.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "search/doc_history.h"
#include "search/engine_internal.h"
#include "search/search_engine.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "store/docfile_test_support.h"
#include "store/docformat.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace search_test {

// One hit as the loader would place it: the record of the document (0 for
// its first), the offset in that record's text and the length.
struct Hit {
  int record = 0;
  int offset = 0;
  int length = 0;
  bool operator==(const Hit&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Hit& h) {
  return os << "{" << h.record << "," << h.offset << "," << h.length << "}";
}

// The hits of the current document, drawn from the match table record by
// record as the loader does; the document start is current afterwards.
inline std::vector<Hit> DrawHits() {
  std::vector<Hit> hits;
  HitList.count = 0;
  const DWORD start = DocumentStartPos ? DocumentStartPos : CurrentRecordPos();
  SetCurrentRecordPos(start);
  FetchRecord();
  for (int record = 0; record < 64; ++record) {
    RefindShowAllMatches();
    for (int guard = 0; guard < 256; ++guard) {
      const BYTE* p = NextHitInRecord();
      if (!p) break;
      hits.push_back({record, static_cast<int>(p - CurrentRecordText()),
                      HitList.hits[HitList.count].length});
      ++HitList.count;
    }
    if (CurrentRecordFlags() & kRecordLast) break;
    DWORD next = CurrentRecordNext();
    if (next <= kChainHeadPos) break;
    SetCurrentRecordPos(next);
    FetchRecord();
  }
  SetCurrentRecordPos(start);
  FetchRecord();
  return hits;
}

int LoadForTest();

class SearchFixture : public docfile_test::DocFileFixture {
 protected:
  void SetUp() override {
    DocFileFixture::SetUp();
    saved_ = SearchWindow;
    SearchWindow.freeLines = [] {};
    SearchWindow.loadDocument = LoadForTest;
    SearchWindow.refreshEditMode = [] {};
    SearchWindow.updateCaret = [](WORD, WORD) {};
    SearchWindow.invalidate = [] {};
    SearchWindow.topLine = [] { return 0; };
    SeparatorSet[0] = 0;
    QueryBarRun = 0;
    DetailMode = 0;
    TimeValues = 0;
    CalendarState = 0;
    FuzzyLevel = RunFuzzyLevel = 0;
    HypertextSearchFlag = 0;
    for (BYTE& flag : CommandErrorFlags) flag = 0;
    gSettings.fuzzyLevel = 1;
    savedFormat_ = NumberFormat;
    NumberFormat = MoneyFormat{};
  }
  void TearDown() override {
    NumberFormat = savedFormat_;
    SearchWindow = saved_;
    DocFileFixture::TearDown();
  }

  // Opens a file built from the description as the current file.
  void OpenFile(const std::string& description) {
    ASSERT_GT(Open(description), 0);
    ASSERT_NE(QueryText, nullptr);
  }

  // Sets QueryText (no packing).
  void SetQuery(const std::string& text) {
    ASSERT_NE(QueryText, nullptr);
    ASSERT_LT(text.size() + 1, QueryTextCapacity());
    std::memcpy(QueryText, text.c_str(), text.size() + 1);
  }

  // Prepares the query (packed as RunQuery packs it) and collects the
  // numbers of the matching documents in order; hits of each when asked.
  std::vector<DWORD> Matches(const std::string& query, std::vector<std::vector<Hit>>* hits = nullptr,
                             BOOL queryBar = 0) {
    std::vector<DWORD> numbers;
    SetQuery(query);
    PackQueryText(QueryText, QueryTextCapacity(), queryBar);
    QueryBarRun = static_cast<BYTE>(queryBar);
    if (!StartQuery(0)) return numbers;
    CurrentDocNumber = 0;
    RewindSearch();
    for (int guard = 0; guard < 1000; ++guard) {
      MatchResult r = FindNextMatch();
      if (r.kind != MatchKind::Document) break;
      numbers.push_back(CurrentDocNumber);
      if (hits) hits->push_back(DrawHits());
    }
    return numbers;
  }

  // Runs the query (packed as RunQuery packs it) with the output going to
  // the delimited list (CommaListMode set by the caller); the list of each
  // output, in order, or {"refused"} when the query does not start.
  std::vector<std::string> DelimitedLists(const std::string& query) {
    std::vector<std::string> lists;
    SetQuery(query);
    PackQueryText(QueryText, QueryTextCapacity(), 0);
    if (!StartQuery(0)) return {"refused"};
    RewindSearch();
    for (int guard = 0; guard < 20; ++guard) {
      MatchResult r = FindNextMatch();
      if (!r) break;
      lists.push_back(PageFill < 0 ? ""
                                   : std::string(reinterpret_cast<const char*>(ReportPageBuffer.data()),
                                                 PageFill));
    }
    return lists;
  }

  SearchWindowServices saved_;
  MoneyFormat savedFormat_;
};

inline int LoadForTest() {
  DrawHits();
  return 1;
}

}  // namespace search_test
