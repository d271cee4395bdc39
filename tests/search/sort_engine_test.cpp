// The sort engine on its own: records collected with their keys come back
// in key order, in memory or through runs merged in temporary files; the
// collation table, descending keys, several keys, the Shell sort's gap
// rule, a full disk, records longer than the merge window, and no "qel"
// file left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "search/engine_internal.h"
#include "search/sort_engine.h"
#include "search/sort_test_support.h"
#include "search/sort_work.h"
#include "shell/message_helpers.h"
#include "shell/startup_tables.h"
#include "store/record_cache.h"

namespace {

struct Key {
  std::string text;
  bool descending = false;
};
using Keys = std::vector<Key>;

using sort_test::gDiskSpace;
using sort_test::TempFiles;

class SortEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env_.Enter());
    dir_ = env_.dir();
    for (BYTE& flag : CommandErrorFlags) flag = 0;
    UserBreak = 0;
    ClearMessageText();
    ClearSortState();
  }
  void TearDown() override {
    ClearSortState();
    EXPECT_TRUE(env_.Leave()) << "a work file was left behind";
  }

  // Collects one record per document (numbered from 1, at position 1000 *
  // number, record length number + 7); 1 when every record was taken.
  static int Collect(const std::vector<Keys>& documents) {
    DWORD number = 0;
    for (const Keys& keys : documents) {
      ++number;
      if (!BeginSortRecord(1000 * number, number, static_cast<WORD>(number + 7))) return 0;
      for (const Key& key : keys)
        if (!AppendSortKey(reinterpret_cast<const BYTE*>(key.text.data()), key.text.size(),
                           key.descending))
          return 0;
      if (!EndSortRecord()) return 0;
    }
    return 1;
  }

  // The document numbers in delivery order, each checked against its head.
  static std::vector<DWORD> Deliver() {
    std::vector<DWORD> order;
    SortedDocument doc;
    while (NextSortedRecord(&doc)) {
      EXPECT_EQ(doc.position, 1000 * doc.number);
      EXPECT_EQ(doc.length, doc.number + 7);
      order.push_back(doc.number);
    }
    return order;
  }

  static std::vector<DWORD> Sort(const std::vector<Keys>& documents) {
    if (!Collect(documents)) return {};
    if (FinishSortCollection() != 0) return {};
    return Deliver();
  }

  sort_test::SortEnvironment env_;
  std::string dir_;
};

Keys Asc(const std::string& text) { return {{text, false}}; }
Keys Desc(const std::string& text) { return {{text, true}}; }

struct OrderCase {
  const char* name;
  const char* sortTable;  // null: no collation
  std::vector<Keys> documents;
  std::vector<DWORD> order;
};

TEST_F(SortEngineTest, RecordsComeBackInKeyOrder) {
  const std::vector<OrderCase> cases = {
      {"ascending", nullptr, {Asc("Meier"), Asc("Adam"), Asc("Zorn"), Asc("Berg")}, {2, 4, 1, 3}},
      {"descending", nullptr, {Desc("Meier"), Desc("Adam"), Desc("Zorn"), Desc("Berg")},
       {3, 1, 4, 2}},
      {"equal keys keep their collection order", nullptr,
       {Asc("X"), Asc("X"), Asc("X"), Asc("X"), Asc("X"), Asc("X"), Asc("X")},
       {1, 2, 3, 4, 5, 6, 7}},
      {"a prefix sorts first ascending", nullptr, {Asc("Abc"), Asc("Ab")}, {2, 1}},
      {"a prefix sorts last descending", nullptr, {Desc("Ab"), Desc("Abc")}, {2, 1}},
      {"byte codes without a sort table", nullptr, {Asc("b"), Asc("B"), Asc("\xE4"), Asc("a")},
       {2, 4, 1, 3}},
      {"listed characters first, in their listed order", "ba",
       {Asc("a"), Asc("B"), Asc("b"), Asc("c")}, {3, 1, 2, 4}},
      {"the sort table with a descending key", "ba", {Desc("a"), Desc("b"), Desc("c")},
       {3, 1, 2}},
      {"several keys: the second orders equal first keys", nullptr,
       {{{"Berg", false}, {"2", false}},
        {{"Adam", false}, {"9", false}},
        {{"Berg", false}, {"1", false}}},
       {2, 3, 1}},
      {"an ascending then a descending key", nullptr,
       {{{"Berg", false}, {"1", true}},
        {{"Berg", false}, {"2", true}},
        {{"Adam", false}, {"1", true}}},
       {3, 2, 1}},
      {"a record that lacks a later key orders before its extensions", nullptr,
       {{{"Berg", false}, {"1", false}}, {{"Berg", false}}}, {2, 1}},
      {"a descending key orders its extensions first", nullptr,
       {{{"Ab", true}, {"1", false}}, {{"Abc", true}, {"1", false}}}, {2, 1}},
      {"a descending key without its later key orders first", nullptr,
       {{{"Berg", true}, {"1", false}}, {{"Berg", true}}}, {2, 1}},
      {"five records use the gap 1 only (stable)", nullptr,
       {Asc("B"), Asc("B"), Asc("A"), Asc("A"), Asc("C")}, {3, 4, 1, 2, 5}},
      {"six records use the gaps 3 and 1", nullptr,
       {Asc("B"), Asc("B"), Asc("A"), Asc("A"), Asc("C"), Asc("C")}, {4, 3, 2, 1, 5, 6}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSortState();
    sort_test::SetSortTable(c.sortTable);
    EXPECT_EQ(Sort(c.documents), c.order);
    EXPECT_EQ(SortFlags & kSortRunMode, 0) << "one batch is sorted in memory";
  }
}

std::string KeyOf(DWORD n) {
  // A scrambled but unique seven-character key.
  const DWORD v = (n * 7919u) % 100003u;
  char text[16];
  snprintf(text, sizeof text, "K%06u", static_cast<unsigned>(v));
  return text;
}

std::vector<DWORD> ExpectedOrder(DWORD count, bool descending) {
  std::vector<DWORD> order(count);
  for (DWORD i = 0; i < count; ++i) order[i] = i + 1;
  std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) {
    return descending ? KeyOf(a) > KeyOf(b) : KeyOf(a) < KeyOf(b);
  });
  return order;
}

TEST_F(SortEngineTest, ThreeRunsNeedThreeMergesCountedFromOne) {
  // 20 bytes per record in the batch; 600 bytes hold 18 records.
  SortAreaSize = 600;
  std::vector<Keys> documents;
  for (DWORD n = 1; n <= 50; ++n) documents.push_back(Asc(KeyOf(n)));
  ASSERT_EQ(Collect(documents), 1);
  EXPECT_EQ(SortRunCount, 2);
  EXPECT_EQ(SortCount, 14u);
  ASSERT_EQ(FlushSortedRun(1), 0);
  EXPECT_EQ(SortRunCount, 3);
  EXPECT_STREQ(MessageText, "Verbunden: 3 von 3");
  EXPECT_EQ(RunRecordsLeft, 50u);
  EXPECT_EQ(Deliver(), ExpectedOrder(50, false));
}

TEST_F(SortEngineTest, ManyRunsMergeIntoOneOrder) {
  struct Case {
    DWORD count;
    bool descending;
  };
  // The last case's batches and runs outgrow the 64 KB pieces in which
  // the files are written and the runs are read.
  for (const Case c : {Case{400, false}, Case{257, true}, Case{36, false}, Case{20000, false}}) {
    SCOPED_TRACE(c.count);
    ClearSortState();
    SortAreaSize = c.count > 1000 ? 150000 : 600;
    std::vector<Keys> documents;
    for (DWORD n = 1; n <= c.count; ++n)
      documents.push_back(c.descending ? Desc(KeyOf(n)) : Asc(KeyOf(n)));
    ASSERT_EQ(Collect(documents), 1);
    EXPECT_TRUE(SortFlags & kSortRunMode);
    // Run and merge files exist beside the work file while the sort runs.
    EXPECT_GE(TempFiles().size(), 2u);
    ASSERT_EQ(FinishSortCollection(), 0);
    EXPECT_EQ(MessageText[0], 0) << "progress texts do not stay for the end of the search";
    EXPECT_EQ(Deliver(), ExpectedOrder(c.count, c.descending));
    for (const std::string& name : TempFiles()) EXPECT_EQ(name.rfind("~qel", 0), 0u) << name;
  }
}

// The batch order as the Shell sort with its gap rule leaves it: the
// numbers `first` .. `first` + keys.size() - 1 ordered by their keys (plain
// ascending keys, compared as unsigned byte strings).
std::vector<DWORD> ShellSorted(const std::vector<std::string>& keys, DWORD first) {
  const std::size_t n = keys.size();
  std::vector<std::size_t> items(n);
  for (std::size_t i = 0; i < n; ++i) items[i] = i;
  std::size_t gap = 1;
  if (n > 5) {
    std::size_t power = 1;
    while (power < n) power <<= 1;
    gap = power / 2 - 1;
  }
  const auto greater = [&](std::size_t a, std::size_t b) {
    return std::strcmp(keys[a].c_str(), keys[b].c_str()) > 0;
  };
  for (;;) {
    for (std::size_t i = gap; i < n; ++i)
      for (std::size_t j = i; j >= gap && greater(items[j - gap], items[j]); j -= gap)
        std::swap(items[j - gap], items[j]);
    if (gap <= 1) break;
    gap /= 2;
  }
  std::vector<DWORD> order;
  for (const std::size_t i : items) order.push_back(first + static_cast<DWORD>(i));
  return order;
}

// Keys with many repeats: short ones, ones of exactly eight bytes, and
// long ones that share their first eight bytes and differ later.
std::vector<std::string> RepeatingKeys(DWORD count) {
  static const char* const kinds[] = {"Berg",          "Adam",          "Meier",
                                      "Schmidt!",      "Schmidt-Alt",   "Schmidt-Alb",
                                      "Schmidt-Alt-2", "Schmidtbauer",  "B",
                                      "Schmidt",       "Berg Anna",     "Adam"};
  std::vector<std::string> keys;
  unsigned state = 17;
  for (DWORD i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    keys.push_back(kinds[(state >> 16) % std::size(kinds)]);
  }
  return keys;
}

TEST_F(SortEngineTest, EqualKeysComeOutAsTheShellSortLeavesThem) {
  for (const DWORD count : {6u, 63u, 64u, 500u, 3001u}) {
    SCOPED_TRACE(count);
    ClearSortState();
    const std::vector<std::string> keys = RepeatingKeys(count);
    std::vector<Keys> documents;
    for (const std::string& key : keys) documents.push_back(Asc(key));
    EXPECT_EQ(Sort(documents), ShellSorted(keys, 1));
    EXPECT_EQ(SortFlags & kSortRunMode, 0) << "one batch is sorted in memory";
  }
}

TEST_F(SortEngineTest, DistinctKeysThatShareLongPrefixesComeOutInKeyOrder) {
  // Above the first eight bytes only the rest of a key decides.
  std::vector<std::string> keys;
  for (DWORD n = 1; n <= 700; ++n) {
    const DWORD v = (n * 7919u) % 1009u;
    keys.push_back((v % 3 ? "Gemeinsamer Anfang " : "Gemeinsam ") + std::to_string(v));
  }
  std::vector<Keys> documents;
  for (const std::string& key : keys) documents.push_back(Asc(key));
  std::vector<DWORD> expected(keys.size());
  for (DWORD i = 0; i < expected.size(); ++i) expected[i] = i + 1;
  std::sort(expected.begin(), expected.end(),
            [&](DWORD a, DWORD b) { return keys[a - 1] < keys[b - 1]; });
  EXPECT_EQ(Sort(documents), expected);
}

TEST_F(SortEngineTest, EqualKeysInSeveralRunsComeOutRunByRun) {
  // Each run holds its batch in the Shell sort's order; the merges put an
  // earlier run's record first among equal keys.
  for (const DWORD area : {600u, 3000u}) {
    SCOPED_TRACE(area);
    ClearSortState();
    SortAreaSize = area;
    const std::vector<std::string> keys = RepeatingKeys(777);
    std::vector<std::vector<DWORD>> runs;
    DWORD batchStart = 0;
    for (DWORD i = 0; i < keys.size(); ++i) {
      const WORD runsBefore = SortRunCount;
      const DWORD number = i + 1;
      ASSERT_EQ(BeginSortRecord(1000 * number, number, static_cast<WORD>(number + 7)), 1);
      ASSERT_EQ(AppendSortKey(reinterpret_cast<const BYTE*>(keys[i].data()), keys[i].size(), 0), 1);
      ASSERT_EQ(EndSortRecord(), 1);
      if (SortRunCount != runsBefore) {
        runs.push_back(ShellSorted({keys.begin() + batchStart, keys.begin() + i}, batchStart + 1));
        batchStart = i;
      }
    }
    runs.push_back(ShellSorted({keys.begin() + batchStart, keys.end()}, batchStart + 1));
    ASSERT_GE(runs.size(), 3u);
    std::vector<DWORD> expected;
    for (const std::vector<DWORD>& run : runs) expected.insert(expected.end(), run.begin(), run.end());
    std::stable_sort(expected.begin(), expected.end(),
                     [&](DWORD a, DWORD b) { return keys[a - 1] < keys[b - 1]; });
    ASSERT_EQ(FinishSortCollection(), 0);
    EXPECT_EQ(Deliver(), expected);
  }
}

TEST_F(SortEngineTest, RecordsLongerThanTheMergeWindowAreCut) {
  // Each record is cut to the 2,000-byte window; only the first bytes
  // decide, and two records fill the 4,000-byte area, so runs are merged.
  SortAreaSize = 4000;
  std::vector<Keys> documents;
  const std::string filler(5000, 'x');
  for (DWORD n = 1; n <= 9; ++n) {
    const std::string key = KeyOf(n) + filler + KeyOf(100 - n);
    documents.push_back({{key, false}, {"second key beyond the window", false}});
  }
  ASSERT_EQ(Collect(documents), 1);
  EXPECT_TRUE(SortFlags & kSortRunMode);
  ASSERT_EQ(FinishSortCollection(), 0);
  EXPECT_EQ(Deliver(), ExpectedOrder(9, false));
}

TEST_F(SortEngineTest, AFullDiskEndsTheSortWithItsMessage) {
  struct Case {
    const char* name;
    DWORD diskSpace;
    DWORD area;
    DWORD documents;
  };
  const std::vector<Case> cases = {
      // The work buffer cannot be written while records are collected.
      {"while collecting", 1000, kDefaultSortAreaSize, 200},
      // The last batch cannot go to the work file before the memory sort.
      {"at the memory sort", 0, kDefaultSortAreaSize, 5},
      // The runs fill the disk.
      {"while writing runs", 5000, 600, 400},
      // Three runs of up to 135,000 bytes fit, their first merge does not.
      {"while merging", 600000, 150000, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSortState();
    for (BYTE& flag : CommandErrorFlags) flag = 0;
    ClearMessageText();
    gDiskSpace = c.diskSpace;
    SortAreaSize = c.area;
    std::vector<Keys> documents;
    for (DWORD n = 1; n <= c.documents; ++n) documents.push_back(Asc(KeyOf(n)));
    const bool failed = !Collect(documents) || FinishSortCollection() != 0;
    EXPECT_TRUE(failed);
    EXPECT_STREQ(MessageText, kSortDiskFull);
    EXPECT_EQ(CommandError, kCmdSyntax);
    if (c.documents == 20000) {
      EXPECT_EQ(SortRunCount, 3) << "every run was written";
    }
    ClearSortState();
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(SortEngineTest, ACancelWhileARunIsWrittenFailsWithoutAMessage) {
  SortAreaSize = 600;
  std::vector<Keys> documents;
  for (DWORD n = 1; n <= 17; ++n) documents.push_back(Asc(KeyOf(n)));
  ASSERT_EQ(Collect(documents), 1);
  UserBreak = 1;
  EXPECT_EQ(Collect({Asc("late"), Asc("later")}), 0);
  UserBreak = 0;
  EXPECT_EQ(CommandError, kCmdSyntax);
  EXPECT_EQ(MessageText[0], 0);
}

TEST_F(SortEngineTest, AWorkFileThatCannotBeCreatedIsReported) {
  // A temporary directory whose name does not fit the name buffer.
  const std::string deep = dir_ + "/" + std::string(150, 'd');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  setenv("TMPDIR", deep.c_str(), 1);
  EXPECT_EQ(Collect({Asc("A")}), 0);
  setenv("TMPDIR", dir_.c_str(), 1);
  rmdir(deep.c_str());
  EXPECT_EQ(std::string(MessageText), kSortFileOpenError);
  EXPECT_EQ(CommandError, kCmdSyntax);
}

TEST_F(SortEngineTest, CloseWorkFilesDeletesTheFilesOfASortInAnyState) {
  SortAreaSize = 600;
  std::vector<Keys> documents;
  for (DWORD n = 1; n <= 100; ++n) documents.push_back(Asc(KeyOf(n)));
  ASSERT_EQ(Collect(documents), 1);
  EXPECT_FALSE(TempFiles().empty());
  CloseWorkFiles();
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_EQ(SortFlags, 0);
  EXPECT_EQ(SortCount, 0u);
  SortedDocument doc;
  EXPECT_EQ(NextSortedRecord(&doc), 0);
}

}  // namespace
