// Document navigation: the four commands over deleted documents with both
// document numbers, the limits on the status line, an empty file, the
// positioning services, and damaged chains that must end in the
// damaged-file error instead of a hang.
#include <cstring>

#include "docfile_test_support.h"
#include "search/doc_history.h"

namespace {

using docfile_test::A;
using docfile_test::DocFileFixture;

class NavigationTest : public DocFileFixture {
 protected:
  std::string FirstLine() {
    LineBuffer* line = LockLine(0);
    if (!line) return "<none>";
    std::string text = line->text;
    UnlockLine(0);
    return text;
  }
  void OpenThree() {
    ASSERT_GT(Open("document\ntext \"eins\"\ndocument deleted\ntext \"zwei\"\n"
                   "document\ntext \"drei\"\n"),
              0);
  }
};

TEST_F(NavigationTest, StepsOverDeletedDocuments) {
  OpenThree();
  CmdFirstDocument();
  EXPECT_EQ(FirstLine(), "eins");
  EXPECT_EQ(CurrentDocNumber, 1u);
  EXPECT_EQ(DocumentStartOrdinal, 1u);
  CmdNextDocument();
  EXPECT_EQ(FirstLine(), "drei");
  EXPECT_EQ(DocumentStartOrdinal, 3u);
  EXPECT_EQ(CurrentDocNumber, 2u);
  CmdPreviousDocument();
  EXPECT_EQ(FirstLine(), "eins");
  EXPECT_EQ(DocumentStartOrdinal, 1u);
  EXPECT_EQ(CurrentDocNumber, 1u);
  CmdLastDocument();
  EXPECT_EQ(FirstLine(), "drei");
  EXPECT_EQ(CurrentDocNumber, 2u);
  EXPECT_EQ(DocumentStartOrdinal, 3u);
}

TEST_F(NavigationTest, LimitsGoToTheStatusLine) {
  for (int sound : {1, 0}) {
    SCOPED_TRACE(sound);
    gSettings.stopSound = sound;
    OpenThree();
    CmdLastDocument();
    boxes_.Clear();
    StatusMessage[0] = 0;
    CmdNextDocument();
    EXPECT_STREQ(StatusMessage, "Ende der Datei (EOF)");
    EXPECT_EQ(FirstLine(), "drei");
    EXPECT_EQ(DocumentStartOrdinal, 3u);
    EXPECT_EQ(CurrentDocNumber, 2u);
    EXPECT_EQ(boxes_.Beeps().size(), sound ? 1u : 0u);
    CmdFirstDocument();
    boxes_.Clear();
    CmdPreviousDocument();
    EXPECT_STREQ(StatusMessage, "Dateianfang");
    EXPECT_EQ(FirstLine(), "eins");
    EXPECT_EQ(boxes_.Beeps().size(), sound ? 1u : 0u);
    EXPECT_TRUE(boxes_.Boxes().empty());
    _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
}

TEST_F(NavigationTest, DeletedDocumentsAfterTheLastLeaveTheNumbers) {
  ASSERT_GT(Open("document\ntext \"eins\"\ndocument deleted\ntext \"zwei\"\n"), 0);
  CmdFirstDocument();
  CmdNextDocument();
  EXPECT_STREQ(StatusMessage, "Ende der Datei (EOF)");
  EXPECT_EQ(DocumentStartOrdinal, 1u);
}

TEST_F(NavigationTest, FileWithoutDocumentsShowsOneEmptyLine) {
  for (const char* file :
       {"", "document deleted\ntext \"weg\"\ndocument deleted\ntext \"weg\"\n"}) {
    SCOPED_TRACE(file);
    ASSERT_GT(Open(file), 0);
    HitList.count = 3;
    for (auto* command :
         {&CmdFirstDocument, &CmdNextDocument, &CmdPreviousDocument, &CmdLastDocument}) {
      command();
      EXPECT_EQ(LastLine, 0);
      EXPECT_EQ(FirstLine(), "");
      EXPECT_EQ(HitList.count, 0);
      EXPECT_EQ(DocumentStartPos, 0u);
      EXPECT_TRUE(ExpansionFlag);
    }
    _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
}

TEST_F(NavigationTest, LastDocumentOfAllDeletedEndsAtTheChainHead) {
  ASSERT_GT(Open("document deleted\ntext \"a\"\ndocument deleted\ntext \"b\"\n"), 0);
  EXPECT_EQ(GoToLastDocument(), 0);
  EXPECT_EQ(CurrentRecordPos(), kChainHeadPos);
  EXPECT_EQ(DocumentStartOrdinal, 0u);
}

TEST_F(NavigationTest, GoToRecordOnAContinuationRecord) {
  qel::QelFile file = qel::ParseDescription(
      "document\ntext \"vorher\"\ndocument\nrecord\ntext \"Anfang\"\nrecord\ntext "
      "\"Fortsetzung\"\n");
  qel::Layout layout;
  Write(file, layout);
  ASSERT_GT(OpenDocFile(), 0);
  DWORD continuation = layout.documentRecords[1][1];
  BYTE* record = GoToRecord(continuation);
  EXPECT_EQ(std::memcmp(record + kRecordHeadSize, "Fortsetzung", 11), 0);
  EXPECT_EQ(DocumentStartPos, layout.documentRecords[1][0]);
  EXPECT_EQ(CurrentRecordPos(), layout.documentRecords[1][0]);

  SetCurrentRecordPos(0);
  GoToCurrentRecordChecked();
  EXPECT_EQ(CurrentRecordPos(), layout.documentRecords[0][0]);
  SetCurrentRecordPos(0x7FFFFFFF);
  GoToCurrentRecordChecked();
  EXPECT_EQ(CurrentRecordPos(), layout.documentRecords[0][0]);
}

TEST_F(NavigationTest, MultiRecordDocumentLoadsEveryRecord) {
  ASSERT_GT(Open("document\nrecord\ntext \"eins\\nzwei\"\nrecord\ntext \"drei\"\n"
                 "document\ntext \"vier\"\n"),
            0);
  CmdFirstDocument();
  EXPECT_EQ(LastLine, 2);
  CmdNextDocument();
  EXPECT_EQ(FirstLine(), "vier");
  CmdPreviousDocument();
  EXPECT_EQ(FirstLine(), "eins");
}

// Damaged chains: each walk must end in the damaged-file error.
TEST_F(NavigationTest, DamagedChainsEndInTheDamagedFileError) {
  struct Case {
    const char* name;
    // Patches the next (offset 0) or previous (4) link of a document's
    // first record to the value given; -1 names a record by index.
    int doc;
    int field;
    long value;
    void (*command)();
  };
  const Case cases[] = {
      {"next link into the header", 0, 0, 100, &CmdNextDocument},
      {"next link to itself", 1, 0, -2, &CmdNextDocument},
      {"next link past the end", 0, 0, 0x00FFFFFF, &CmdNextDocument},
      {"two-record cycle", 1, 0, -1, &CmdNextDocument},
      {"previous link into the header", 1, 4, 12, &CmdPreviousDocument},
      {"previous two-record cycle", 0, 4, -2, &CmdPreviousDocument},
  };
  // The same cycles under a header whose end of data claims nearly 4 GB:
  // the walks are bounded by the real length of the file all the same.
  for (bool claimsHugeEnd : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(claimsHugeEnd ? "end of data 0xFFFFFFF0" : "end of data as built");
      qel::QelFile file = qel::ParseDescription(
          "document deleted\ntext \"a\"\ndocument deleted\ntext \"b\"\ndocument deleted\ntext "
          "\"c\"\n"
          "document\ntext \"d\"\n");
      qel::Layout probe;
      qel::BuildQel(file, probe);
      // -1: the first record; -2: the second.
      DWORD value = c.value == -1   ? probe.documentRecords[0][0]
                    : c.value == -2 ? probe.documentRecords[1][0]
                                    : static_cast<DWORD>(c.value);
      qel::Patch patch;
      patch.offset = probe.documentRecords[static_cast<std::size_t>(c.doc)][0] +
                     static_cast<std::size_t>(c.field);
      for (int i = 0; i < 4; ++i) patch.bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
      file.patches.push_back(patch);
      if (claimsHugeEnd)
        file.patches.push_back({header_field::kNextRecordPos, {0xF0, 0xFF, 0xFF, 0xFF}});
      qel::Layout layout;
      Write(file, layout);
      ASSERT_GT(OpenDocFile(), 0);
      FileErrorLogged = 0;
      boxes_.Clear();
      bool threw = ThrowsToRecovery([&] {
        CmdFirstDocument();
        c.command();
        CmdLastDocument();
        c.command();
      });
      EXPECT_TRUE(threw);
      if (threw) {
        ASSERT_GE(boxes_.Count(), 1u);
        EXPECT_TRUE(Contains(boxes_.Last().text, docfile_test::kDamagedText)) << boxes_.Last().text;
      }
      if (DocFileHandle > 0) _lclose(DocFileHandle);
      DocFileHandle = 0;
    }
}

// A continuation record belongs to its document whatever its own deleted
// bit says, so the walk to the first document never stops on a fragment of
// a deleted one.
TEST_F(NavigationTest, FirstDocumentSkipsContinuationsOfDeletedDocuments) {
  for (const char* continuation : {"record flags=8\n", "record flags=0\nrecord flags=8\n"}) {
    SCOPED_TRACE(continuation);
    ASSERT_GT(Open(std::string("document deleted\nrecord flags=3\ntext \"weg\"\n") + continuation +
                   "text \"Rest\"\ndocument\ntext \"zwei\"\n"),
              0);
    CmdFirstDocument();
    EXPECT_EQ(FirstLine(), "zwei");
    EXPECT_EQ(DocumentStartOrdinal, 2u);
    EXPECT_EQ(CurrentDocNumber, 1u);
    _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
}

// A next link bent back to the first record of the document on screen
// would show it again as the next one, for ever: it is a damaged file.
TEST_F(NavigationTest, NextLinkBackToTheShownDocumentIsDamage) {
  struct Case {
    const char* name;
    const char* description;
    int record;  // of the first document, whose next link goes back to it
  };
  const Case cases[] = {
      {"from its own last record",
       "document\nrecord\ntext \"a\"\nrecord\ntext \"b\"\ndocument\ntext \"c\"\n", 1},
      {"over a deleted document",
       "document\ntext \"a\"\ndocument deleted\ntext \"weg\"\ndocument\ntext \"c\"\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qel::QelFile file = qel::ParseDescription(c.description);
    qel::Layout probe;
    qel::BuildQel(file, probe);
    DWORD back = probe.documentRecords[0][0];
    // -1: the deleted document's record links back.
    DWORD from = c.record < 0 ? probe.documentRecords[1][0]
                              : probe.documentRecords[0][static_cast<std::size_t>(c.record)];
    file.patches.push_back(
        {from, {BYTE(back), BYTE(back >> 8), BYTE(back >> 16), BYTE(back >> 24)}});
    qel::Layout layout;
    Write(file, layout);
    ASSERT_GT(OpenDocFile(), 0);
    CmdFirstDocument();
    ASSERT_EQ(FirstLine(), "a");
    FileErrorLogged = 0;
    boxes_.Clear();
    EXPECT_TRUE(ThrowsToRecovery([] { CmdNextDocument(); }));
    ASSERT_GE(boxes_.Count(), 1u);
    EXPECT_TRUE(Contains(boxes_.Last().text, docfile_test::kDamagedText)) << boxes_.Last().text;
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
}

// The bound of every walk comes from the smaller of the header's end of
// data and the length of the file taken at open.
TEST_F(NavigationTest, WalkBoundComesFromTheRealFileLength) {
  std::string path = Write("document\ntext \"a\"\npatch 241 F0 FF FF FF\n");
  ASSERT_GT(OpenDocFile(), 0);
  DWORD length = static_cast<DWORD>(std::filesystem::file_size(path));
  EXPECT_EQ(ChainEndOfData(), length);
  EXPECT_EQ(ChainWalkLimit(), MaxChainSteps(length));
}

// Walking back over many deleted documents from a freshly opened file
// reads each cache window once: a backward walk fills the window so that
// the records before the one it needs lie in it too.
TEST_F(NavigationTest, BackwardWalksReadEachCacheWindowOnce) {
  constexpr int kDeleted = 2000;
  std::string description = "document\ntext \"vorn\"\n";
  for (int i = 0; i < kDeleted; ++i) description += "document deleted\ntext \"geloescht\"\n";
  std::string withLast = description + "document\ntext \"hinten\"\n";
  struct Case {
    const char* name;
    const std::string* file;
    void (*command)();
    const char* shown;
  };
  const Case cases[] = {
      {"last over deleted documents at the end", &description, &CmdLastDocument, "vorn"},
      {"previous over deleted documents", &withLast, &CmdPreviousDocument, "vorn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Write(*c.file);
    ASSERT_GT(OpenDocFile(), 0);
    DWORD windows = static_cast<DWORD>(std::filesystem::file_size(path) /
                                       (RecordCache.capacity - kMaxRecordSize)) +
                    1;
    DWORD before = store_testing::CacheFillCount();
    c.command();
    EXPECT_EQ(FirstLine(), c.shown);
    EXPECT_EQ(DocumentStartOrdinal, 1u);
    EXPECT_LE(store_testing::CacheFillCount() - before, windows + 1);
    _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
}

}  // namespace
