// Hit sets from index files of the file builder: lookups of single, list
// and bitmap postings (chains included), prefixes, AND/OR/NOT, the sorting,
// the candidate stepping, and damaged postings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "search/index_test_support.h"

namespace {

using namespace index_test;

// Builds small word indexes, writes them as files and checks the hit sets that lookups return,
// either lists of document numbers or bitmaps. The index has to be open before a lookup or a
// negation, because both depend on its document count. AND and OR leave their result in the second
// operand, and a finished set is installed as the candidates and stepped through by a running
// index. The last test changes bytes of the built image before it is written and expects the
// lookup to fail.
std::vector<DWORD> Range(DWORD from, DWORD to) {
  std::vector<DWORD> out;
  for (DWORD d = from; d <= to; ++d) out.push_back(d);
  return out;
}

class HitSetTest : public IndexFixture {
 protected:
  // The image has to be built before Write, which puts it on disk; the test of damaged postings
  // alters image_ between these two steps.
  void Open(const qel::IndexDescription& d) {
    image_ = qel::BuildIndex(d);
    Write(d);
  }
  // Lists keep their stored order, so a wrong sorting shows. In a bitmap document d is bit (d - 1)
  // % 8 of byte (d - 1) / 8: document 9 is the lowest bit of byte 1. The spare bits of the last
  // byte are read too, so a stray one shows up as a document.
  static std::vector<DWORD> Docs(const HitSet& s) {
    if (s.kind == HitSet::kList) return s.list;
    std::vector<DWORD> out;
    for (DWORD d = 1; d <= s.bits.size() * 8; ++d)
      if (s.bits[(d - 1) / 8] >> ((d - 1) % 8) & 1) out.push_back(d);
    return out;
  }
  // The lookup returns 1 for a hit, 0 when no word fits and -1 for a damaged index.
  HitSet Look(const std::string& term, bool exact = true, int expect = 1) {
    HitSet s;
    EXPECT_EQ(LookupIndexTerm(term, exact, s), expect) << term;
    return s;
  }
  HitSet List(std::vector<DWORD> docs) {
    HitSet s;
    // The count is taken before the move, which leaves `docs` without its numbers.
    s.count = static_cast<DWORD>(docs.size());
    s.list = std::move(docs);
    return s;
  }
  // Negating a list yields a bitmap, and negating again brings back the same documents in that
  // form. The numbers must lie within the open index's document count.
  HitSet Bitmap(const std::vector<DWORD>& docs) {
    HitSet s = List(docs);
    NegateHitSet(s);
    NegateHitSet(s);
    return s;
  }
};

qel::IndexDescription Sample() {
  qel::IndexDescription d;
  d.docCount = 3000;
  d.bitmapBlockSize = 16;  // 3000 documents: 376 bitmap bytes, 24 blocks
  d.fanout = 2;
  d.listBlock = 600;
  // HAFEN and BAUM are given unsorted, so the order of a looked-up list comes from the lookup. HA
  // and Z each cover several words, and ZAUN and ZOO share documents 1000 to 1200, which a prefix
  // lookup must count once.
  d.words = {
      {"HAUS", {7}, qel::PostingForm::Single},
      {"HAFEN", {9, 3, 5}, qel::PostingForm::List},
      {"HAND", {1, 2999, 3000}, qel::PostingForm::Bitmap},
      {"ZAUN", Range(1, 1200), qel::PostingForm::List},     // two blocks of 600
      {"ZOO", Range(1000, 2000), qel::PostingForm::List},   // 1,001: a bitmap
      {"BAUM", {4, 3}, qel::PostingForm::List},
  };
  d.listBlock = 600;
  return d;
}

TEST_F(HitSetTest, LookupsGiveListsOrBitmaps) {
  Open(Sample());
  struct Case { const char* term; bool exact; HitSet::Kind kind; std::vector<DWORD> docs; };
  // The kind does not follow the posting form: ZAUN is stored as a list but its 1,200 documents
  // come back as a bitmap. The prefix lookups here give bitmaps even for the seven documents of
  // HA.
  for (const Case& c : std::vector<Case>{
           {"haus", true, HitSet::kList, {7}},
           {"HAFEN", true, HitSet::kList, {3, 5, 9}},
           {"HAND", true, HitSet::kBitmap, {1, 2999, 3000}},
           {"ZAUN", true, HitSet::kBitmap, Range(1, 1200)},
           {"ZOO", true, HitSet::kBitmap, Range(1000, 2000)},
           {"HA", false, HitSet::kBitmap, {1, 3, 5, 7, 9, 2999, 3000}},
           {"Z", false, HitSet::kBitmap, Range(1, 2000)},
           {"ZOO", false, HitSet::kBitmap, Range(1000, 2000)},  // the last word ends the walk
       }) {
    SCOPED_TRACE(c.term);
    HitSet s = Look(c.term, c.exact);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.count, c.docs.size());
    EXPECT_EQ(Docs(s), c.docs);
  }
  // HAU begins HAUS but is no word itself. A miss returns 0 and shows no message, unlike damage.
  EXPECT_EQ(Look("HAU", true, 0).count, 0u);
  EXPECT_EQ(Look("Q", false, 0).count, 0u);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(HitSetTest, DescendingListsWithLifo) {
  // Set before the lookups, because they sort the lists.
  HitListsDescending = 1;
  Open(Sample());
  EXPECT_EQ(Docs(Look("HAFEN")), (std::vector<DWORD>{9, 5, 3}));
  HitSet a = Look("HAFEN"), b = Look("BAUM");
  ASSERT_TRUE(OrHitSets(a, b));
  // {9, 5, 3} and {4, 3} merge without turning upwards, and the shared 3 is kept once.
  EXPECT_EQ(b.list, (std::vector<DWORD>{9, 5, 4, 3}));
  InstallCandidates(Look("HAND"));
  std::vector<DWORD> seen;
  for (DWORD i = 0; NextCandidateDocument(i); ++i) seen.push_back(CurrentHitNumber);
  // A bitmap has no order of its own, so the stepping itself must run from the highest bit down.
  EXPECT_EQ(seen, (std::vector<DWORD>{3000, 2999, 1}));
}

TEST_F(HitSetTest, SetOperationsOnEveryPairOfKinds) {
  auto d = Sample();
  // 17 documents take three bytes and use one bit of the last, which leaves seven spare bits for
  // the negation to keep clear.
  d.docCount = 17;
  d.words.clear();
  d.words.push_back({"A", {1}, qel::PostingForm::Single});
  Open(d);
  const std::vector<DWORD> x = {1, 4, 9, 17}, y = {4, 5, 17};
  for (bool xmap : {false, true}) {
    for (bool ymap : {false, true}) {
      SCOPED_TRACE(testing::Message() << xmap << ymap);
      HitSet a = xmap ? Bitmap(x) : List(x), b = ymap ? Bitmap(y) : List(y);
      AndHitSets(a, b);
      EXPECT_EQ(Docs(b), (std::vector<DWORD>{4, 17}));
      EXPECT_EQ(b.count, 2u);
      EXPECT_EQ(a.count, 0u);
      // The AND has emptied `a` and overwritten `b`, so both are made again for the OR.
      a = xmap ? Bitmap(x) : List(x);
      b = ymap ? Bitmap(y) : List(y);
      ASSERT_TRUE(OrHitSets(a, b));
      EXPECT_EQ(Docs(b), (std::vector<DWORD>{1, 4, 5, 9, 17}));
      EXPECT_EQ(b.count, 5u);
    }
  }
  HitSet empty, b = List(y);
  AndHitSets(empty, b);
  EXPECT_EQ(b.count, 0u);
  b = List(y);
  HitSet none;
  // An empty set is neutral for OR, while in the AND above it empties the result.
  ASSERT_TRUE(OrHitSets(none, b));
  EXPECT_EQ(Docs(b), y);
  // NOT over 17 documents leaves the bits past the last document clear.
  HitSet one = List({1});
  NegateHitSet(one);
  EXPECT_EQ(one.kind, HitSet::kBitmap);
  EXPECT_EQ(Docs(one), Range(2, 17));
  EXPECT_EQ(one.count, 16u);
  NegateHitSet(one);
  EXPECT_EQ(Docs(one), std::vector<DWORD>{1});
  HitSet all = List(Range(1, 17));
  NegateHitSet(all);
  EXPECT_EQ(all.count, 0u);
  // A negation that leaves no document also drops the bitmap.
  EXPECT_TRUE(all.bits.empty());
}

TEST_F(HitSetTest, OrOfListsOverflowsAt16000) {
  // The two lists share no number, so the total is 8,000 + 7,999 = 15,999, the largest that still
  // fits. One more makes the OR return false and empties `b`.
  HitSet a = List(Range(1, 8000)), b = List(Range(8001, 15999));
  EXPECT_TRUE(OrHitSets(a, b));
  EXPECT_EQ(b.count, 15999u);
  a = List(Range(1, 8000));
  b = List(Range(8001, 16000));
  EXPECT_FALSE(OrHitSets(a, b));
  EXPECT_EQ(b.count, 0u);
}

TEST_F(HitSetTest, ShellSortSortsBothWays) {
  std::vector<DWORD> v;
  // 37 and 101 have no common factor, so the 100 values are distinct and well mixed.
  for (DWORD i = 0; i < 100; ++i) v.push_back((i * 37) % 101);
  std::vector<DWORD> up = v, down = v;
  SortDocNumbersUp(static_cast<DWORD>(up.size()), up.data());
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  SortDocNumbersDown(static_cast<DWORD>(down.size()), down.data());
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
  std::vector<DWORD> small = {0xFFFFFFFF, 3, 1};
  SortDocNumbersUp(3, small.data());
  // The numbers must be compared as unsigned; as a signed value 0xFFFFFFFF would be -1 and come
  // first.
  EXPECT_EQ(small, (std::vector<DWORD>{1, 3, 0xFFFFFFFF}));
}

TEST_F(HitSetTest, CandidatesStepInDocumentOrder) {
  Open(Sample());
  InstallCandidates(Look("ZOO"));
  std::vector<DWORD> seen;
  // The call puts the document number in CurrentHitNumber and returns false past the last
  // candidate; `i` counts steps, not documents.
  for (DWORD i = 0; NextCandidateDocument(i); ++i) seen.push_back(CurrentHitNumber);
  EXPECT_EQ(seen, Range(1000, 2000));
  InstallCandidates(Look("HAFEN"));
  seen.clear();
  for (DWORD i = 0; NextCandidateDocument(i); ++i) seen.push_back(CurrentHitNumber);
  EXPECT_EQ(seen, (std::vector<DWORD>{3, 5, 9}));
}

// Damaged postings: each lookup ends in the message and an error, and the
// index is switched off.
TEST_F(HitSetTest, DamagedPostingsEndInTheMessage) {
  struct Case {
    const char* name;
    const char* term;
    std::function<void(qel::IndexImage&)> damage;
  };
  std::vector<Case> cases = {
      {"single document above the count", "HAUS",
       [](qel::IndexImage& im) { qel::PutU32(im.idx, im.layout.entryOf["HAUS"] + 4, 3001); }},
      {"list posting past the end", "HAFEN",
       [](qel::IndexImage& im) { qel::PutU32(im.idx, im.layout.entryOf["HAFEN"] + 4, 0x7FFFFFF0); }},
      {"list count over its capacity", "HAFEN",
       [](qel::IndexImage& im) { qel::PutU16(im.dta, im.layout.postingOf["HAFEN"] + 6, 9); }},
      {"list number above the count", "HAFEN",
       [](qel::IndexImage& im) { qel::PutU32(im.dta, im.layout.postingOf["HAFEN"] + 8, 3001); }},
      {"list chain that loops", "ZAUN",
       [](qel::IndexImage& im) {
         DWORD first = im.layout.postingOf["ZAUN"];
         // A list block has an 8-byte head and 4 bytes for each number, so the second block starts
         // 2,408 bytes after the first. Its link, at offset 0, is turned back to the first block.
         DWORD second = first + 8 + 4 * 600;
         qel::PutU32(im.dta, second, first);
       }},
      {"bitmap chain that loops", "HAND",
       [](qel::IndexImage& im) {
         DWORD first = im.layout.postingOf["HAND"];
         // The second bitmap block follows a 12-byte head and 16 bitmap bytes, at first + 28. A
         // walk that only followed links would never end.
         qel::PutU32(im.dta, first + 12 + 16, first);
       }},
      {"bitmap block larger than the bitmap", "HAND",
       [](qel::IndexImage& im) { qel::PutU32(im.dta, im.layout.postingOf["HAND"] + 8, 100000); }},
      {"bitmap block past the file", "HAND",
       [](qel::IndexImage& im) { qel::PutU32(im.dta, im.layout.postingOf["HAND"], 0x7FFFFFF0); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t from = boxes_.Boxes().size();
    auto d = Sample();
    // A new image for each case keeps one damage from reaching the next.
    image_ = qel::BuildIndex(d);
    c.damage(image_);
    Write(d);
    HitSet s;
    EXPECT_EQ(LookupIndexTerm(c.term, true, s), -1);
    // Documents read before the damage was met must not remain in the set.
    EXPECT_EQ(s.count, 0u);
    ASSERT_EQ(boxes_.Boxes().size(), from + 1);
    EXPECT_EQ(boxes_.Last().text, kNotCorrect);
    EXPECT_EQ(HeaderByte(index_field::kFlags) & 1, 0);
  }
}

}  // namespace
