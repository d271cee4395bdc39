// {SORT} in queries over fixture files: the documents a query matches come
// in the order of the keys, with the query after the command evaluated for
// each; runs and merges when the sort area is small, a full disk, and no
// work file left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/search_test_support.h"
#include "search/sort_engine.h"
#include "search/sort_test_support.h"
#include "search/sort_work.h"
#include "store/record_cache.h"
#include "shell/message_helpers.h"
#include "shell/startup_tables.h"

namespace {

using search_test::SearchFixture;

const char kFile[] =
    "set caseOption 1\n"
    "document\ntext \"NAME[Meier] ORT[Berlin] Katze\"\n"
    "document\ntext \"NAME[Adam] ORT[Hamburg]\"\n"
    "document\ntext \"ORT[Berlin] ohne Namen\"\n"
    "document\ntext \"NAME[  Zorn, Anna ] ORT[Berlin] Katze\"\n"
    "document\nrecord\ntext \"erster Teil\"\nrecord\ntext \"NAME[Berg] ORT[Hamburg]\"\n"
    "document\ntext \"NAME[adam] ORT[Aachen]\"\n";

using sort_test::gDiskSpace;
using sort_test::TempFiles;

class SortQueryTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    ASSERT_TRUE(env_.Enter());
    // A drive of fixed free space.
    MeasureSortDiskSpace = [](LPCSTR) { return gDiskSpace; };
  }
  void TearDown() override {
    CloseWorkFiles();
    EXPECT_TRUE(env_.Leave()) << "a work file was left behind";
    SearchFixture::TearDown();
  }

  sort_test::SortEnvironment env_;
};

struct SortCase {
  const char* query;
  std::vector<DWORD> documents;
};

TEST_F(SortQueryTest, DocumentsComeInTheOrderOfTheKeys) {
  OpenFile(kFile);
  const SortCase cases[] = {
      // A document without the field gets no record and is not delivered.
      {"{SORT NAME[}", {2, 5, 1, 4, 6}},
      {"{SORT :D NAME[}", {6, 4, 1, 5, 2}},
      {"{SORT :U NAME[}", {2, 6, 5, 1, 4}},
      {"{SORT ORT[ NAME[}", {6, 3, 1, 4, 2, 5}},
      {"{SORT ORT[ :D NAME[}", {6, 3, 4, 1, 5, 2}},
      // A later key missing: the record keeps the keys before it.
      {"{SORT ORT[ NAME[} berlin", {3, 1, 4}},
      // The query after the command decides which documents are shown.
      {"{SORT NAME[} katze", {1, 4}},
      {"{SORT :D NAME[} katze", {4, 1}},
      // A width cuts the key: equal cut keys keep their file order.
      {"{SORT :1U NAME[}", {2, 6, 5, 1, 4}},
      {"{SORT NAME[} nirgends", {}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Matches(c.query), c.documents);
    EXPECT_EQ(SyntaxError, 0);
  }
}

TEST_F(SortQueryTest, TheOptionFSortsByTheFirstTextOfEachDocument) {
  OpenFile(
      "document\ntext \"Zeta, erste Zeile\"\n"
      "document\ntext \"  Alpha Beta, zweite\"\n"
      "document\ntext \"Mitte\"\n"
      "document\ntext \"Alpha, Omega\"\n");
  // F alone: the first word; F with a character: the text up to it.
  EXPECT_EQ(Matches("{SORT :F}"), (std::vector<DWORD>{2, 4, 3, 1}));
  EXPECT_EQ(Matches("{SORT :F,}"), (std::vector<DWORD>{4, 2, 3, 1}));
  EXPECT_EQ(Matches("{SORT :DF,}"), (std::vector<DWORD>{1, 3, 2, 4}));
  // With field names written with their values the end character counts.
  SetHeaderByte(30, 1);
  EXPECT_EQ(Matches("{SORT :F,}"), (std::vector<DWORD>{2, 4, 3, 1}));
  SetHeaderByte(30, 0);
  EXPECT_EQ(SyntaxError, 0);
}

TEST_F(SortQueryTest, PastTheLastSortedDocumentNoRecordIsCurrent) {
  OpenFile(kFile);
  EXPECT_EQ(Matches("{SORT NAME[}"), (std::vector<DWORD>{2, 5, 1, 4, 6}));
  EXPECT_EQ(NextSortedDocument(), 0);
  EXPECT_EQ(CurrentRecordPos(), 0u);
}

TEST_F(SortQueryTest, TheSortTableOrdersTheListedCharactersFirst) {
  OpenFile(kFile);
  sort_test::SetSortTable("ZBM");
  EXPECT_EQ(Matches("{SORT NAME[}"), (std::vector<DWORD>{4, 5, 1, 2, 6}));
}

TEST_F(SortQueryTest, AnUnknownOptionLetterIsASyntaxError) {
  OpenFile(kFile);
  EXPECT_EQ(Matches("{SORT :X NAME[}"), std::vector<DWORD>{});
  EXPECT_NE(SyntaxError, 0);
}

std::string ManyDocuments(int count, std::vector<DWORD>* order) {
  std::string text;
  std::vector<std::pair<std::string, DWORD>> keys;
  for (int n = 1; n <= count; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "K%05d", (n * 7919) % 10007);
    text += std::string("document\ntext \"NR[") + key + "] Text\"\n";
    keys.emplace_back(key, static_cast<DWORD>(n));
  }
  std::sort(keys.begin(), keys.end());
  for (const auto& k : keys) order->push_back(k.second);
  return text;
}

TEST_F(SortQueryTest, ManyDocumentsAreSortedThroughRunsAndMerges) {
  std::vector<DWORD> order;
  OpenFile(ManyDocuments(300, &order));
  // 19 bytes a record in the batch: about 18 records a run.
  SortAreaSize = 600;
  EXPECT_EQ(Matches("{SORT NR[}"), order);
  EXPECT_GT(SortRunCount, 3);
  CloseWorkFiles();
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(SortQueryTest, AFullDiskEndsTheSearchWithItsMessage) {
  std::vector<DWORD> order;
  OpenFile(ManyDocuments(300, &order));
  SortAreaSize = 600;
  gDiskSpace = 2000;
  ClearMessageText();
  const std::vector<DWORD> shown = Matches("{SORT NR[}");
  EXPECT_LT(shown.size(), order.size());
  EXPECT_STREQ(MessageText, kSortDiskFull);
}

}  // namespace
