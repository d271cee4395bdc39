// The word index reader over index files written by the file builder:
// opening and the stamp checks, the tree walk in both directions at several
// depths, exact and prefix finds, the position table, and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "search/index_test_support.h"

namespace {

using namespace index_test;

// Builds index images from short text descriptions, writes them to disk through the fixture and
// checks what the reader makes of them. A test either calls Open with a description or alters
// image_ and calls WriteIndex, then needs IndexAvailable to succeed before it walks, finds or
// reads positions. The reader answers 1 for an entry, 0 for no match, -1 for damage and -2 when
// there is no further entry. Message boxes pile up in boxes_, so tests with several cases note the
// count first and compare only what came later.
class WordIndexTest : public IndexFixture {
 protected:
  // The index image's own document count: what its position table holds.
  void WriteIndex(const qel::IndexImage& image, DWORD stamp) {
    // The base call below receives only a count and a stamp, so the image has to be in image_
    // before it.
    image_ = image;
    // The position table is the tail of the image with four bytes per document: 12 bytes after
    // tableOffset give a count of 3. A test that shortens the image therefore lowers the count as
    // well.
    IndexFixture::WriteIndex(static_cast<DWORD>((image.idx.size() - image.layout.tableOffset) / 4), stamp);
  }
  bool Open(const std::string& description) {
    auto d = qel::ParseIndexDescription(description);
    image_ = qel::BuildIndex(d);
    WriteIndex(image_, d.stamp);
    return IndexAvailable();
  }

  // Stops at the first result other than 1, so end and damage look alike here and a damaged tree
  // yields the keys read so far. The limit of 1000 keys ends the walk even if a faulty tree leads
  // in circles.
  std::vector<std::string> Forward() {
    std::vector<std::string> out;
    IndexEntryRecord e;
    IndexCursor c;
    for (int r = IndexFirst(e, c); r == 1 && out.size() < 1000; r = IndexNext(e, c)) out.push_back(e.key);
    return out;
  }
  // Each key goes in at the front, so a correct backward walk compares equal to the same ascending
  // list as Forward.
  std::vector<std::string> Backward() {
    std::vector<std::string> out;
    IndexEntryRecord e;
    IndexCursor c;
    for (int r = IndexLast(e, c); r == 1 && out.size() < 1000; r = IndexPrev(e, c)) out.insert(out.begin(), e.key);
    return out;
  }
  // The reader takes the search key from the entry record and puts the word it found in the same
  // place. For any result but 1, found becomes empty, so a key from an earlier call can't pass for
  // a match.
  int Find(const std::string& key, bool exact, std::string* found = nullptr) {
    IndexEntryRecord e;
    lstrcpyn(e.key, key.c_str(), sizeof e.key);
    IndexCursor c;
    int r = IndexFind(e, c, exact);
    if (found) *found = r == 1 ? e.key : "";
    return r;
  }

  // Only even numbers become words, which leaves an absent odd key between each two neighbours.
  // Three digits keep text order equal to number order up to n = 500 (W998). The document number
  // wraps to stay within docs 40: i = 39 gives 40, i = 40 gives 1.
  static std::string Words(int n, int fanout) {
    std::string d = "docs 40\nfanout " + std::to_string(fanout) + "\n";
    for (int i = 0; i < n; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "W%03d", i * 2);
      d += std::string("word ") + key + " " + std::to_string(i % 40 + 1) + "\n";
    }
    return d;
  }
  // The expected walk for Words(n, ...) at any fanout; the key format and the step of 2 must match
  // there.
  static std::vector<std::string> Keys(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "W%03d", i * 2);
      out.push_back(key);
    }
    return out;
  }

  // The boxes shown since `from`.
  std::vector<std::string> BoxesSince(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < boxes_.Boxes().size(); ++i) out.push_back(boxes_.Boxes()[i].text);
    return out;
  }
};

TEST_F(WordIndexTest, NamesTheIndexFilesAfterTheDocumentFile) {
  lstrcpyn(DocFilePath, "/data/Kunden.qel", kDocFilePathSize);
  MakeIndexFileNames();
  EXPECT_STREQ(IndexTreePath, "/data/Kunden.idx");
  EXPECT_STREQ(PostingFilePath, "/data/Kunden.dta");
}

TEST_F(WordIndexTest, WalksTreesOfEveryDepthInBothDirections) {
  struct Case { int words, fanout, minDepth; };
  for (Case c : {Case{0, 4, 1}, Case{3, 8, 1}, Case{30, 4, 3}, Case{120, 2, 4}}) {
    SCOPED_TRACE(testing::Message() << c.words << " words, fanout " << c.fanout);
    ASSERT_TRUE(Open(Words(c.words, c.fanout)));
    // Guards the test itself: if the builder packed the words into fewer levels, the deep cases
    // would no longer test descent.
    EXPECT_GE(image_.layout.depth, c.minDepth);
    EXPECT_EQ(Forward(), Keys(c.words));
    EXPECT_EQ(Backward(), Keys(c.words));
    CloseIndexIfOpen();
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// Both ends answer -2 rather than -1, so an empty tree is told apart from a damaged one, while
// finds simply report no match.
TEST_F(WordIndexTest, EmptyTreeEndsAtOnce) {
  ASSERT_TRUE(Open(Words(0, 4)));
  IndexEntryRecord e;
  IndexCursor c;
  EXPECT_EQ(IndexFirst(e, c), -2);
  EXPECT_EQ(IndexLast(e, c), -2);
  EXPECT_EQ(Find("W", false), 0);
  EXPECT_EQ(Find("W000", true), 0);
}

TEST_F(WordIndexTest, ExactAndPrefixFindsAtAnyDepth) {
  for (int fanout : {64, 4, 2}) {
    SCOPED_TRACE(fanout);
    ASSERT_TRUE(Open(Words(100, fanout)));
    std::string found;
    for (int i = 0; i < 100; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "W%03d", i * 2);
      EXPECT_EQ(Find(key, true, &found), 1) << key;
      EXPECT_EQ(found, key);
      std::snprintf(key, sizeof key, "W%03d", i * 2 + 1);
      EXPECT_EQ(Find(key, true), 0) << key;
    }
    // Prefixes: the smallest word that begins with the key, wherever it is.
    EXPECT_EQ(Find("W01", false, &found), 1);
    EXPECT_EQ(found, "W010");
    EXPECT_EQ(Find("W1", false, &found), 1);
    EXPECT_EQ(found, "W100");
    EXPECT_EQ(Find("W", false, &found), 1);
    EXPECT_EQ(found, "W000");
    EXPECT_EQ(Find("X", false), 0);
    EXPECT_EQ(Find("W2", false), 0);  // words stop at W198
    // W00 begins W000, but an exact find must not accept a mere prefix.
    EXPECT_EQ(Find("W00", true), 0);
    CloseIndexIfOpen();
  }
}

TEST_F(WordIndexTest, FindThenNextContinuesInKeyOrder) {
  ASSERT_TRUE(Open(Words(50, 2)));
  IndexEntryRecord e;
  IndexCursor c;
  lstrcpyn(e.key, "W041", sizeof e.key);
  // The result 0 says W041 is absent, yet the record now holds the next greater word and the
  // cursor stands on it, so IndexNext goes on to W044.
  EXPECT_EQ(IndexFindOrNext(e, c, true), 0);
  EXPECT_STREQ(e.key, "W042");
  ASSERT_EQ(IndexNext(e, c), 1);
  EXPECT_STREQ(e.key, "W044");
  ASSERT_EQ(IndexPrev(e, c), 1);
  ASSERT_EQ(IndexPrev(e, c), 1);
  EXPECT_STREQ(e.key, "W040");
  lstrcpyn(e.key, "W0401", sizeof e.key);
  // W0401 sorts between W040 and W042. A failed IndexFind still leaves the cursor at that gap, so
  // the next step gives W042.
  EXPECT_EQ(IndexFind(e, c, true), 0);
  ASSERT_EQ(IndexNext(e, c), 1);
  EXPECT_STREQ(e.key, "W042");
  lstrcpyn(e.key, "W999", sizeof e.key);
  // The last of the 50 words is W098, so nothing follows W999.
  EXPECT_EQ(IndexFindOrNext(e, c, false), -2);
}

TEST_F(WordIndexTest, KeysCompareAsUnsignedBytesAndAreFolded) {
  ASSERT_TRUE(Open("docs 4\nfanout 2\nword haus 1\nword HAUSTIER 2\nword \xC4rger 3\nword ZAUN 4\nword HAU 1\n"));
  // As a signed char, 0xC4 would be negative and sort before H; as an unsigned byte it is 196 and
  // comes after Z (90).
  EXPECT_EQ(Forward(), (std::vector<std::string>{"HAU", "HAUS", "HAUSTIER", "ZAUN", "\xC4RGER"}));
  std::string found;
  EXPECT_EQ(Find("HAUS", false, &found), 1);
  EXPECT_EQ(found, "HAUS");
}

TEST_F(WordIndexTest, DocumentPositionsComeFromTheTable) {
  auto d = qel::ParseIndexDescription("docs 3\nword A 1\n");
  // 70000 doesn't fit in 16 bits, so a position cut to a word would show. Document numbers start
  // at 1, so document 1 has 246.
  d.positions = {246, 900, 70000};
  image_ = qel::BuildIndex(d);
  WriteIndex(image_, d.stamp);
  ASSERT_TRUE(IndexAvailable());
  ASSERT_EQ(GetHitDocumentPosition(3), 1);
  EXPECT_EQ(HeaderDword(header_field::kCurrentRecordPos), 70000u);
  DWORD pos = 0;
  ASSERT_EQ(ReadDocumentPosition(1, pos), 1);
  EXPECT_EQ(pos, 246u);
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(ReadDocumentPosition(4, pos), -1);  // above IndexedDocCount
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Last().text, kNotCorrect);
}

TEST_F(WordIndexTest, ShortPositionTableIsDamaged) {
  ASSERT_TRUE(Open("docs 3\nword A 1\n"));
  CloseIndexIfOpen();
  image_.idx.resize(image_.idx.size() - 4);
  WriteIndex(image_, HeaderDword(index_field::kStamp));
  // WriteIndex has just derived a count of 2 from the shortened table. Setting 3 again lets
  // document 3 pass the count check, so that the read itself runs past the end of the file.
  SetHeaderDword(index_field::kDocCount, 3);
  ASSERT_TRUE(IndexAvailable());
  DWORD pos = 0;
  EXPECT_EQ(ReadDocumentPosition(2, pos), 1);
  EXPECT_EQ(ReadDocumentPosition(3, pos), -1);
  EXPECT_EQ(boxes_.Last().text, kNotCorrect);
}

TEST_F(WordIndexTest, StampsThatDifferCloseTheIndexOncePerFile) {
  struct Case { const char* description; const char* message; };
  for (Case c : {Case{"trailer-stamp 7\nword A 1\n", kNotCorrect},
                 Case{"posting-stamp 7\nword A 1\n", kNotCorrect}}) {
    SCOPED_TRACE(c.description);
    std::size_t from = boxes_.Boxes().size();
    EXPECT_FALSE(Open(std::string("docs 1\n") + c.description));
    EXPECT_EQ(BoxesSince(from), std::vector<std::string>{c.message});
    // Bit 0 of the flags is cleared on failure, and the later IndexAvailable call then fails
    // without another message.
    EXPECT_EQ(HeaderByte(index_field::kFlags) & 1, 0);
    EXPECT_EQ(HeaderDword(index_field::kTableOffset), 0u);
    EXPECT_EQ(PostingFileHandle, 0);
    EXPECT_EQ(IndexTreeHandle, 0);
    EXPECT_FALSE(IndexAvailable());  // no second box
    EXPECT_EQ(BoxesSince(from).size(), 1u);
  }
}

TEST_F(WordIndexTest, MissingFilesGiveTheOpenMessage) {
  for (const char* missing : {"test.idx", "test.dta"}) {
    SCOPED_TRACE(missing);
    std::size_t from = boxes_.Boxes().size();
    auto d = qel::ParseIndexDescription("docs 1\nword A 1\n");
    image_ = qel::BuildIndex(d);
    WriteIndex(image_, d.stamp);
    std::remove(Path(missing).c_str());
    EXPECT_FALSE(IndexAvailable());
    EXPECT_EQ(BoxesSince(from), std::vector<std::string>{kOpenFailed});
  }
  std::size_t from = boxes_.Boxes().size();
  auto d = qel::ParseIndexDescription("docs 1\nword A 1\n");
  image_ = qel::BuildIndex(d);
  image_.idx.resize(1040);  // root without its whole trailer
  WriteIndex(image_, d.stamp);
  EXPECT_FALSE(IndexAvailable());
  EXPECT_EQ(BoxesSince(from), std::vector<std::string>{kOpenFailed});
}

// Damage applied to a three-level tree; each must end in the damaged-index
// message, close the index and switch it off, never hang or crash.
TEST_F(WordIndexTest, DamagedTreesEndInTheMessage) {
  const std::string description = Words(30, 2);
  struct Case {
    const char* name;
    std::function<void(qel::IndexImage&)> damage;
  };
  auto child = [](qel::IndexImage& im) { return im.layout.nodes[1]; };
  // The cases patch node fields by offset: own position at 0, leftmost child at 4, length of the
  // entry area at 8, entries from 12. In a node of 1024 bytes, 1012 remain for entries, so a
  // length of 1013 is one too many.
  std::vector<Case> cases = {
      {"leftmost child into the root", [](qel::IndexImage& im) { qel::PutU32(im.idx, 4, 0); }},
      {"child past the file", [](qel::IndexImage& im) { qel::PutU32(im.idx, 4, 0x7FFFFC00); }},
      {"child into the position table",
       [](qel::IndexImage& im) { qel::PutU32(im.idx, 4, im.layout.tableOffset); }},
      {"child to itself",
       [&](qel::IndexImage& im) { qel::PutU32(im.idx, child(im) + 4, child(im)); }},
      {"child back to its parent (a loop)",
       [&](qel::IndexImage& im) {
         // Picks two different nodes other than the root, which lies at 0, and makes each the
         // leftmost child of the other, so a descent that enters either one would never reach a
         // leaf.
         DWORD a = child(im);
         DWORD b = 0;
         for (DWORD n : im.layout.nodes)
           if (n != 0 && n != a) { b = n; break; }
         qel::PutU32(im.idx, a + 4, b);
         qel::PutU32(im.idx, b + 4, a);
       }},
      {"entry count overruns the node", [](qel::IndexImage& im) { qel::PutU16(im.idx, 8, 1013); }},
      {"entry area cut inside a key", [](qel::IndexImage& im) { qel::PutU16(im.idx, 8, 12); }},
      {"own position differs", [&](qel::IndexImage& im) { qel::PutU32(im.idx, child(im), 0x12345); }},
      {"keys out of order",
       [](qel::IndexImage& im) { im.idx[12 + 9] = 'Z'; }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t from = boxes_.Boxes().size();
    auto d = qel::ParseIndexDescription(description);
    image_ = qel::BuildIndex(d);
    ASSERT_GE(image_.layout.depth, 3);
    c.damage(image_);
    WriteIndex(image_, d.stamp);
    // Opening still succeeds, because the damage is inside the tree and shows only when nodes are
    // read.
    ASSERT_TRUE(IndexAvailable());
    std::vector<std::string> walked = Forward();
    std::string found;
    int r = Find("W058", true, &found);
    EXPECT_NE(walked, Keys(30));
    EXPECT_EQ(r, -1);
    // The walk and the find together may produce just one message.
    EXPECT_EQ(BoxesSince(from), std::vector<std::string>{kNotCorrect});
    EXPECT_FALSE(IndexFilesOpen);
    EXPECT_EQ(HeaderByte(index_field::kFlags) & 1, 0);
    CloseIndexIfOpen();
  }
}

TEST_F(WordIndexTest, TreeDeeperThanEightLevelsIsDamaged) {
  // A chain of nodes, each the leftmost child of the one before: nine levels.
  auto d = qel::ParseIndexDescription("docs 1\nword A 1\n");
  image_ = qel::BuildIndex(d);
  std::vector<BYTE>& idx = image_.idx;
  const DWORD first = 2048;
  idx.resize(first + 9 * 1024, 0);
  // Hooks the chain under the existing root, so the descent for the first entry enters it.
  qel::PutU32(idx, 4, first);
  for (DWORD i = 0; i < 9; ++i) {
    DWORD at = first + i * 1024;
    // Own position, child link and empty entry area are all valid, and the last node ends with
    // kNoChild, so depth is the only thing wrong with the chain.
    qel::PutU32(idx, at, at);
    qel::PutU32(idx, at + 4, i + 1 < 9 ? at + 1024 : kNoChild);
    qel::PutU16(idx, at + 8, 0);
  }
  // Moves the table behind the chain. A child position inside the table is damage too and would
  // bring the same message for a different reason.
  image_.layout.tableOffset = static_cast<DWORD>(idx.size());
  for (int i = 0; i < 4; ++i) idx.push_back(0);
  WriteIndex(image_, d.stamp);
  ASSERT_TRUE(IndexAvailable());
  IndexEntryRecord e;
  IndexCursor c;
  EXPECT_EQ(IndexFirst(e, c), -1);
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Last().text, kNotCorrect);
}

}  // namespace
