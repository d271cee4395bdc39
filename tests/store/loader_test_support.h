// The fixture of the loader's tests: the file engine's fixture with the
// window blocks a load fills (picture table, font table), quiet loads of
// the first document of a described file, and readable views of the lines
// a load made.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "docfile_test_support.h"
#include "imaging.h"
#include "ole1.h"
#include "search/doc_history.h"
#include "store/dates.h"
#include "store/link_entries.h"
#include "store/loader.h"
#include "store/stored_objects.h"
#include "store/window_tables.h"
#include "view/docwindow.h"
#include "view/ole_client.h"

namespace loader_test {

using RunTuple = std::tuple<int, int, int>;  // column, code, value
using Runs = std::vector<RunTuple>;

struct LineView {
  std::string text;
  Runs runs;
  LineAttributes attributes{};
  std::vector<std::pair<int, int>> tabs;  // position, type
  std::string anchor;
};

class LoaderFixture : public docfile_test::DocFileFixture {
 protected:
  void SetUp() override {
    DocFileFixture::SetUp();
    WindowPictureTable =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPictureSlots * sizeof(PictureRecord));
    FontTableBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFontTableEntrySize);
    FontTableLast = -1;
    QuietLoad = 1;
    OwnProgress = 1;
    PositionAtFirstHit = 0;
    ReportLayoutMode = 0;
    PendingAnchorName.fill(0);
    ExpansionFlag = 0;
  }
  void TearDown() override {
    FreeAllLines();
    FreeDocPageTexts();
    GlobalFree(WindowPictureTable);
    WindowPictureTable = HGLOBAL();
    GlobalFree(FontTableBlock);
    FontTableBlock = HGLOBAL();
    FontTableLast = -1;
    DocFileFixture::TearDown();
  }

  // Opens the described file and loads its first document quietly.
  void Load(const std::string& description) {
    ASSERT_GT(Open(description), 0);
    LoadFirst();
  }
  void LoadFirst() {
    LoadFontTable();
    GoToFirstDocument();
    FreeAllLines();
    LoadDocument();
  }
  // Loads the next document of the open file.
  void LoadNext() {
    GoToNextDocument();
    FreeAllLines();
    LoadDocument();
  }

  // The number of lines made.
  int LineCount() const {
    int n = 0;
    while (n <= kLastLineIndex && LineRecordHandle(n) != 0) ++n;
    return n;
  }

  LineView Line(int index) {
    LineView v;
    LineBuffer* line = LockLine(index);
    if (!line) {
      v.text = "<none>";
      return v;
    }
    v.text.assign(line->text, line->textLength);
    for (int k = 0; k < line->runCount && k < kMaxRuns; ++k) {
      v.runs.emplace_back(line->runs[k].column, line->runs[k].code, line->runs[k].value);
    }
    v.attributes = line->attributes;
    for (int k = 0; k < line->tabCount && k < kMaxTabStops; ++k) {
      v.tabs.emplace_back(line->tabs[k].position, line->tabs[k].type);
    }
    if (LPCSTR name = AnchorNameText(line->attributes.anchorName)) v.anchor = name;
    UnlockLine(index);
    return v;
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int i = 0, n = LineCount(); i < n; ++i) out.push_back(Line(i).text);
    return out;
  }

  // Runs `f`; true when it threw -1 to the recovery point after the
  // damaged-file box.
  template <typename F>
  bool EndsDamaged(F&& f) {
    boxes_.Clear();
    bool threw = ThrowsToRecovery(f);
    return threw && boxes_.Count() >= 1 &&
           Contains(boxes_.Last().text, docfile_test::kDamagedText);
  }
};

}  // namespace loader_test
