// libFuzzer entry point for the query language: the input is a query text
// (the stored command text of a report comes from a document file, so it
// is as hostile as the file) run on a small document file made in code
// with fields, numbers, dates and clock times. It is packed as the query
// bar packs it (bit 0 of the first byte picks the query bar's rewrite),
// prepared, counted and stepped through with the engine's own calls (bit 1
// of the first byte lets the file's word index narrow it), the
// window services replaced so that a found document is only walked. A
// query the engine refuses must end in its message box, never in a crash,
// a read outside a buffer or a hang; the matches of one input are capped
// so that each stays quick.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fixtures/index_builder.h"
#include "fixtures/qel_builder.h"
#include "fixtures/qel_description.h"
#include "fuzz_support.h"
#include "kernel_files.h"
#include "search/engine_internal.h"
#include "search/hit_sets.h"
#include "search/word_index.h"
#include "search/search_engine.h"
#include "shell/file_errors.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"

namespace {

constexpr int kMaxMatches = 24;
constexpr std::size_t kMaxQuery = 1024;

const char* const kTexts[] = {
    "NAME[Meier] KOSTEN[1.234,50] MENGE[2] START[1:30 P] ENDE[11:00 A] DATUM[12.03.2020] "
    "Der schwarze Hund bellt",
    "NAME[Huber] KOSTEN[99] MENGE[0] Preis 20 DATUM[1.1.1999] die Katze",
    "KOSTEN[30] MENGE[3] KOSTEN[200] REGION[Nord] hier drei Haus im Garten",
    "ohne Felder, eine zweite Zeile und noch eine dritte Zeile weiter",
};

std::string gPath;
qel::IndexImage gIndex;
qel::IndexDescription gIndexDescription;

void StartEngine() {
  static bool started = false;
  if (started) return;
  started = true;
  fuzz::StartFileEngine();
  gSettings.fuzzyLevel = 1;
  gPath = fuzz::WorkDirectory() + "query.qel";
  std::string description = "set caseOption 1\n";
  std::vector<std::string> texts;
  for (const char* text : kTexts) {
    description += std::string("document\ntext \"") + text + "\"\n";
    texts.emplace_back(text);
  }
  qel::Layout layout;
  qel::WriteFile(gPath, qel::BuildQel(qel::ParseDescription(description), layout));
  // Its word index, so that a query may be narrowed by it.
  gIndexDescription = qel::IndexOfTexts(texts, "", "", false);
  for (const auto& records : layout.documentRecords) gIndexDescription.positions.push_back(records.at(0));
  gIndex = qel::BuildIndex(gIndexDescription);
  const std::string base = gPath.substr(0, gPath.size() - 3);
  qel::WriteFile(base + "idx", gIndex.idx);
  qel::WriteFile(base + "dta", gIndex.dta);
  SearchWindow.freeLines = [] {};
  SearchWindow.loadDocument = [] { return 1; };
  SearchWindow.refreshEditMode = [] {};
  SearchWindow.updateCaret = [](WORD, WORD) {};
  SearchWindow.invalidate = [] {};
  SearchWindow.topLine = [] { return 0; };
}

void RunOne(const std::uint8_t* data, std::size_t size) {
  if (OpenDocFile() <= 0 || !QueryText) return;
  BOOL queryBar = data[0] & 1;
  if (data[0] & 2) {
    SetHeaderDword(index_field::kTableOffset, gIndex.layout.tableOffset);
    SetHeaderDword(index_field::kDocCount, gIndexDescription.docCount);
    SetHeaderDword(index_field::kStamp, gIndexDescription.stamp);
    SetHeaderByte(index_field::kFlags, 1);
  }
  std::size_t n = std::min({size - 1, kMaxQuery, static_cast<std::size_t>(QueryTextCapacity()) - 1});
  std::memcpy(QueryText, data + 1, n);
  QueryText[n] = 0;
  PackQueryText(QueryText, QueryTextCapacity(), queryBar);
  QueryBarRun = static_cast<BYTE>(queryBar);
  std::string packed(QueryText);
  StartQuery(1);
  std::memcpy(QueryText, packed.c_str(), packed.size() + 1);
  if (!StartQuery(0)) return;
  CurrentDocNumber = 0;
  RewindSearch();
  for (int i = 0; i < kMaxMatches; ++i) {
    MatchResult r = FindNextMatch();
    if (!r) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  StartEngine();
  fuzz::ForgetRecordedBoxes();
  fuzz::BeginDocumentFile(gPath);
  SeparatorSet[0] = 0;
  QueryBarRun = 0;
  DetailMode = 0;
  TimeValues = 0;
  CalendarState = 0;
  FuzzyLevel = RunFuzzyLevel = 0;
  HypertextSearchFlag = 0;
  for (BYTE& flag : CommandErrorFlags) flag = 0;
  Catch(RecoveryPoint);
  try {
    RunOne(data, size);
  } catch (const platform::ThrowSignal&) {
    // A refused query that ends at the program's recovery point ends here.
  }
  SearchRunning = 0;
  CloseIndexIfOpen();
  FreeWorkBitmap();
  fuzz::EndDocumentFile();
  return 0;
}
