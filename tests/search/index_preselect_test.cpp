// Index pre-selection over generated files with the index an indexer
// would write: every query finds the same documents, in the same order,
// as the scan of every document; the queries the index can narrow are
// narrowed, and the candidate count and the edge cases of the collection.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fixtures/index_builder.h"
#include "search/index_test_support.h"
#include "search/hit_sets.h"
#include "search/index_preselect.h"
#include "search/search_test_support.h"
#include "search/word_index.h"
#include "shell/startup_tables.h"
#include "store/record_cache.h"

namespace {

using search_test::SearchFixture;

constexpr char kSeparators[] = "!@#$%^&*()+=~`{}[]|\\:;\"<>?,./";
constexpr char kNoise[] = "der die das und";

struct Document {
  std::vector<std::string> records;
  bool deleted = false;
};

class IndexPreselectTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    std::strcpy(NoiseWordList, kNoise);
    LifoOrder = 0;
  }
  void TearDown() override {
    CloseIndexIfOpen();
    FreeWorkBitmap();
    NoiseWordList[0] = 0;
    LifoOrder = 0;
    HitListsDescending = 0;
    SearchFixture::TearDown();
  }

  // Writes and opens the documents with their index (flags: the index
  // header's flags byte).
  void Build(const std::vector<Document>& docs, BYTE flags = 1, const std::string& settings = "set caseOption 1\n") {
    std::string description = settings;
    std::vector<std::string> texts;
    for (const Document& d : docs) {
      description += d.deleted ? "document deleted\n" : "document\n";
      std::string all;
      for (std::size_t r = 0; r < d.records.size(); ++r) {
        if (r) description += "record\n";
        description += "text \"" + d.records[r] + "\"\n";
        all += d.records[r] + " ";
      }
      texts.push_back(all);
    }
    OpenFile(description);
    // The documents' first records, in file order.
    SetHeaderByte(index_field::kFlags, 0);
    positions_ = Starts(".");
    const std::vector<DWORD> live = Starts("*");
    positions_.insert(positions_.end(), live.begin(), live.end());
    std::sort(positions_.begin(), positions_.end());
    ASSERT_EQ(positions_.size(), docs.size());
    description_ = qel::IndexOfTexts(texts, kSeparators, kNoise, (flags & 0x40) != 0);
    description_.positions = positions_;
    WriteIndex(flags);
  }
  void WriteIndex(BYTE flags) {
    image_ = qel::BuildIndex(description_);
    index_test::WriteIndexFiles(Path("test.qel"), image_, description_.docCount, description_.stamp, flags);
    flags_ = flags;
  }

  // The first-record positions of the matching documents, in order.
  std::vector<DWORD> Starts(const std::string& query) {
    std::vector<DWORD> out;
    SetQuery(query);
    PackQueryText(QueryText, QueryTextCapacity(), 0);
    if (!StartQuery(0)) return out;
    source_ = DocumentSource;
    candidates_ = CandidateCount;
    CurrentDocNumber = 0;
    RewindSearch();
    for (int guard = 0; guard < 5000; ++guard) {
      MatchResult r = FindNextMatch();
      if (r.kind != MatchKind::Document) break;
      out.push_back(DocumentStartPos);
    }
    return out;
  }
  // The same query with the index and without it.
  void ExpectSameAsFullScan(const std::string& query, bool narrowed) {
    SCOPED_TRACE(query);
    SetHeaderByte(index_field::kFlags, 0);
    const std::vector<DWORD> plain = Starts(query);
    ASSERT_EQ(source_, kSourceFileOrder);
    SetHeaderByte(index_field::kFlags, flags_);
    const std::vector<DWORD> indexed = Starts(query);
    EXPECT_EQ(indexed, plain);
    EXPECT_EQ(source_ == kSourceIndex, narrowed);
    if (narrowed) {
      EXPECT_LE(plain.size(), candidates_);
    }
  }
  DWORD Count(const std::string& query) {
    SetQuery(query);
    PackQueryText(QueryText, QueryTextCapacity(), 0);
    return StartQuery(1);
  }
  DWORD DocNumber(DWORD position) const {
    for (std::size_t i = 0; i < positions_.size(); ++i)
      if (positions_[i] == position) return static_cast<DWORD>(i + 1);
    return 0;
  }

  std::vector<DWORD> positions_;
  qel::IndexDescription description_;
  qel::IndexImage image_;
  BYTE flags_ = 1;
  BYTE source_ = 0;
  DWORD candidates_ = 0;
};

const std::vector<Document> kSmall = {
    {{"Der Hund bellt im Haus"}},
    {{"Die Katze schl\xE4" "ft"}},
    {{"Hund gel\xF6scht"}, true},
    {{"eine schwarze", "Katze sitzt im Hausflur"}},
    {{"NAME[Schmidt] ORT[Berlin] 3,5 Liter"}},
    {{"Schmidt wohnt in NAME[Meier] Katze und Katze"}},
    {{"das Haus am See, 1.000 Meter"}},
    {{"a b c Hausboot"}},
};

TEST_F(IndexPreselectTest, QueriesFindWhatTheFullScanFinds) {
  Build(kSmall);
  struct Case {
    const char* query;
    bool narrowed;
  };
  const Case cases[] = {
      {"hund", true},
      {"HUND", true},
      {"katze", true},
      {"haus", true},
      {"hund {OR} katze", true},
      {"{NOT} hund", true},
      {"{NOT} katze {OR} see", true},
      {"schwarze {AND} katze", true},
      {"hund bellt", true},
      {"hund katze", true},
      {"hund katze {OR} bellt", true},
      {"bellt {OR} schwarze katze", true},
      {"bellt {OR} schwarze {AND} katze", true},
      {"schwarze {AND} katze {OR} hund", true},
      {"[schwarze katze]", true},
      {"[katze sitzt]", true},
      {"[hund katze]", true},
      {"schmidt {IN} NAME[", true},
      {"meier {IN} NAME[ {OR} see", true},
      {"berlin {IN} NAME[", true},
      {"kat*", true},
      {"hau*", true},
      {"*atze", true},
      {"*aus", true},
      {"k?tze", true},
      {"3,5", true},
      {"1.000", true},
      {"der {AND} hund", true},    // the noise word is not looked up
      {"hund {OR} pferd", false},  // no document has "pferd": the chain goes
      {"der {OR} hund", false},    // an OR with a noise word narrows nothing
      {"a", false},                // one-character words are not indexed
      {"hund {OR} a", false},
      {"NAME[", false},
      {"NAME[ = Meier", false},
      {"NAME[ = Meier {OR} hund", false},
      {"*", false},
      {"d*", false},                // could be the noise word "der"
      {"*er", false},
      {"hund {SORT NAME[}", true},
      {"{FUZZY} katz", false},   // within one difference of a noise word's length
      {"{FUZZY} schwarz", true},
      {"{FUZZY} schwazre {AND} katze", true},
      {"haus {OR} {NOT} hund", true},
  };
  for (const Case& c : cases) ExpectSameAsFullScan(c.query, c.narrowed);
}

TEST_F(IndexPreselectTest, CountingModeGivesTheCandidateCount) {
  Build(kSmall);
  EXPECT_EQ(Count("katze"), 3u);
  EXPECT_EQ(Count("hund"), 2u);  // the deleted document is indexed too
  EXPECT_EQ(Count("hund {AND} bellt"), 1u);
  EXPECT_EQ(Count("hund {OR} katze"), 5u);
  EXPECT_EQ(Count("hau*"), 4u);
  // A word no document has drops its chain: the index cannot tell.
  EXPECT_EQ(Count("pferd"), 0xFFFFFFFFu);
  EXPECT_EQ(Count("hund {AND} bellt {AND} katze"), 0u);
  // A noise word joined by AND: only the other word is looked up.
  EXPECT_EQ(Count("der {AND} katze"), 3u);
  // An OR with a word the index does not hold is dropped whole.
  EXPECT_EQ(Count("hund {OR} pferd"), 0xFFFFFFFFu);
  // Two words not in the index, then a third, OR a fourth.
  EXPECT_EQ(Count("pferd {AND} esel {AND} bellt {OR} see"), 2u);
  EXPECT_EQ(Count("*"), 0xFFFFFFFFu);
  EXPECT_EQ(Count("NAME["), 0xFFFFFFFFu);
  // A term of 61 characters is not looked up; of 60 it is.
  EXPECT_EQ(Count(std::string(61, 'x')), 0xFFFFFFFFu);
  EXPECT_EQ(Count(std::string(60, 'x') + " {AND} katze"), 3u);
  // Two letters joined by a comma are not one term.
  EXPECT_EQ(Count("a,b"), 0xFFFFFFFFu);
  // Words after {SORT} are not collected.
  EXPECT_EQ(Count("{SORT NAME[} katze"), 0xFFFFFFFFu);
}

TEST_F(IndexPreselectTest, OneCharacterWordsOnlyWhenTheIndexHoldsThem) {
  Build(kSmall, 0x41);
  EXPECT_EQ(Count("a"), 1u);
  ExpectSameAsFullScan("a {AND} hausboot", true);
  WriteIndex(1);
  EXPECT_EQ(Count("a"), 0xFFFFFFFFu);
}

TEST_F(IndexPreselectTest, TheFiftyFirstTermIsNotCollected) {
  std::vector<Document> docs = kSmall;
  docs[0].records[0] += " ka";
  docs[1].records[0] += " ka";
  docs[3].records[1] += " ka";
  Build(docs);
  // Fifty terms fill the stack; "katze" after them is not collected, so the
  // candidates are those of "ka" alone.
  std::string query;
  for (int i = 0; i < 50; ++i) query += "ka ";
  query += "katze";
  EXPECT_EQ(Count(query), 3u);
  EXPECT_EQ(Count("ka katze"), 2u);
  ExpectSameAsFullScan(query, true);
}

TEST_F(IndexPreselectTest, TheStatusCounterShowsTheCandidates) {
  Build(kSmall);
  SetQuery("katze {OR} hund");
  PackQueryText(QueryText, QueryTextCapacity(), 0);
  ASSERT_EQ(StartQuery(0), 1u);
  CurrentDocNumber = 0;
  RewindSearch();
  ASSERT_EQ(FindNextMatch().kind, MatchKind::Document);
  EXPECT_TRUE(ShownThroughWordIndex());
  EXPECT_EQ(IndexCandidateCount(), 5u);
  EXPECT_EQ(CurrentDocNumber, 1u);
  // The deleted candidate is passed over without a count.
  ASSERT_EQ(FindNextMatch().kind, MatchKind::Document);
  ASSERT_EQ(FindNextMatch().kind, MatchKind::Document);
  EXPECT_EQ(CurrentDocNumber, 3u);
}

TEST_F(IndexPreselectTest, CandidatesThatFailCountTheCounterDown) {
  Build(kSmall);
  // "haus" is a candidate of "hau*" documents only through the prefix: the
  // whole-word query narrows to the word's own documents, and the phrase
  // below to both words' documents, where only one holds the phrase.
  SetQuery("[katze sitzt]");
  PackQueryText(QueryText, QueryTextCapacity(), 0);
  ASSERT_EQ(StartQuery(0), 1u);
  EXPECT_EQ(CandidateCount, 1u);
  SetQuery("katze schwarze {OR} wohnt");
  PackQueryText(QueryText, QueryTextCapacity(), 0);
  ASSERT_EQ(StartQuery(0), 1u);
  EXPECT_EQ(CandidateCount, 2u);
  CurrentDocNumber = 0;
  RewindSearch();
  ASSERT_EQ(FindNextMatch().kind, MatchKind::Document);
  ASSERT_EQ(FindNextMatch().kind, MatchKind::Document);
  EXPECT_EQ(FindNextMatch().kind, MatchKind::Nothing);
}

TEST_F(IndexPreselectTest, LifoStepsTheCandidatesDownward) {
  Build(kSmall);
  LifoOrder = 1;
  SetHeaderByte(index_field::kFlags, 1);
  const std::vector<DWORD> found = Starts("katze");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(DocNumber(found[0]), 6u);
  EXPECT_EQ(DocNumber(found[2]), 2u);
}

TEST_F(IndexPreselectTest, ADamagedIndexFallsBackToTheFullScan) {
  Build(kSmall);
  // The first block of the posting of "KATZE" points past the file.
  const DWORD posting = image_.layout.postingOf.at("KATZE");
  ASSERT_NE(posting, 0u);
  qel::PutU32(image_.dta, posting + 8, 0xFFFFFF);
  qel::WriteFile(Path("test.dta"), image_.dta);
  CloseIndexIfOpen();
  SetHeaderByte(index_field::kFlags, 1);
  const std::vector<DWORD> found = Starts("katze");
  EXPECT_EQ(source_, kSourceFileOrder);
  EXPECT_EQ(found.size(), 3u);
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_NE(boxes_.Boxes()[0].text.find("nicht korrekt"), std::string::npos);
}

// Generated German-like documents: every query of a table gives the same
// documents with the index as without it.
TEST_F(IndexPreselectTest, GeneratedFilesMatchTheFullScan) {
  const char* words[] = {"haus", "Hausflur", "garten", "Baum", "stra\xDF" "e", "auto", "hund",
                         "katze", "der", "und", "Wasser", "haben", "hat", "Halle", "see",
                         "3,5", "Meier", "M\xFCller", "wald"};
  std::mt19937 rng(7);
  std::vector<Document> docs;
  for (int d = 0; d < 120; ++d) {
    Document doc;
    const int records = 1 + static_cast<int>(rng() % 3);
    for (int r = 0; r < records; ++r) {
      std::string text;
      const int n = 2 + static_cast<int>(rng() % 6);
      for (int w = 0; w < n; ++w) {
        if (w) text += rng() % 5 ? " " : ", ";
        text += words[rng() % std::size(words)];
      }
      doc.records.push_back(text);
    }
    doc.deleted = rng() % 17 == 0;
    docs.push_back(doc);
  }
  Build(docs);
  const char* queries[] = {"haus", "HAUS {AND} garten", "baum {OR} auto {OR} see",
                           "ha*", "haus* {AND} {NOT} wald", "m?ller", "*flur", "[haus garten]",
                           "hund katze {OR} wasser", "{NOT} meier", "3,5 {OR} halle",
                           "wald {AND} baum {OR} hund {AND} katze"};
  for (const char* q : queries) ExpectSameAsFullScan(q, true);
}

// Network mode: reads of the tree are tried again while another station
// holds it; a tree that stays unreadable, or a lock that is not obtained,
// ends the lookup after its box, and the query scans every document.
int gFailingReads = 0;
bool FailSomeReads(DWORD) {
  if (gFailingReads == 0) return true;
  if (gFailingReads > 0) --gFailingReads;
  return false;
}

class NetworkIndexTest : public IndexPreselectTest {
 protected:
  void SetUp() override {
    IndexPreselectTest::SetUp();
    Build(kSmall);
    CloseIndexIfOpen();
    NetworkLocking = 1;
    store_testing::SetLockWaitInterval(1);
    index_testing::SetTreeReadHook(FailSomeReads);
  }
  void TearDown() override {
    index_testing::SetTreeReadHook(nullptr);
    gFailingReads = 0;
    CloseIndexIfOpen();
    NetworkLocking = 0;
    IndexPreselectTest::TearDown();
  }
};

TEST_F(NetworkIndexTest, ShortTreeReadsAreTriedAgain) {
  ASSERT_TRUE(IndexAvailable());
  gFailingReads = 999;
  EXPECT_EQ(Count("katze"), 3u);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(NetworkIndexTest, ATreeThatStaysUnreadableTimesOut) {
  ASSERT_TRUE(IndexAvailable());
  gFailingReads = -1;
  const std::vector<DWORD> found = Starts("katze");
  EXPECT_EQ(source_, kSourceFileOrder);
  EXPECT_EQ(found.size(), 3u);
  ASSERT_FALSE(boxes_.Boxes().empty());
  EXPECT_EQ(boxes_.Boxes()[0].text, "Index ist gesperrt -- Zeit\xFC" "berschreitung");
}

TEST_F(NetworkIndexTest, ALockHeldElsewhereEndsTheLookup) {
  ASSERT_TRUE(IndexAvailable());
  docfile_test::OtherStation other(Path("test.idx"), 0, image_.layout.tableOffset);
  // The user gives up waiting in the wait box.
  dialogs_.OnEvery("CSEL").Press(IDCANCEL);
  const std::vector<DWORD> found = Starts("katze");
  EXPECT_EQ(source_, kSourceFileOrder);
  EXPECT_EQ(found.size(), 3u);
  ASSERT_FALSE(boxes_.Boxes().empty());
  EXPECT_EQ(boxes_.Boxes().back().text,
            "Index kann nicht gesperrt werden - Index m\xF6glicherweise fehlerhaft");
}

}  // namespace
