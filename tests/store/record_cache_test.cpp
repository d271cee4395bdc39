// Record reading: the layout of the cache block with QueryText, damaged
// records (no terminator, a trailer past the record, data too long),
// scrambled files read with and without their flag, and the byte-range
// locks against another station: the header lock, the lock wait box, the
// re-lock after a read of nothing and the busy probe.
#include <cstring>

#include "docfile_test_support.h"

namespace {

using docfile_test::A;
using docfile_test::DocFileFixture;
using docfile_test::OtherStation;

class RecordCacheTest : public DocFileFixture {
 protected:
  // Opens a file of one document whose record is given raw, and fetches it.
  void FetchFirst() {
    // The file must be open already. The header's dword at kChainHeadPos holds the position of the
    // first record, and FetchRecord reads at the current position, so that has to be set first.
    SetCurrentRecordPos(HeaderDword(kChainHeadPos));
    FetchRecord();
  }
};

TEST_F(RecordCacheTest, CacheBlockLayout) {
  EXPECT_EQ(RecordCache.cacheStart, 182u);
  // QueryText and the cache share one block: the cache gets what is left behind its start, less 2
  // bytes, while QueryText holds 2 characters fewer than that start, here 182 - 2 = 180.
  EXPECT_EQ(RecordCache.capacity, kRecordCacheBlockSize - 2 - 182);
  EXPECT_EQ(QueryTextCapacity(), 180u);
  std::string longText(400, 'x');
  AppendQueryText("ab");
  AppendQueryText(longText.c_str());
  // Of the 402 characters appended, "ab" and 178 of the x fit. The excess is cut without an error,
  // and the byte just before the cache stays zero.
  EXPECT_EQ(std::strlen(QueryText), 180u);
  EXPECT_EQ(RecordCache.block[RecordCache.cacheStart - 1], 0);
  // Moving the start by 100 takes from the cache what it gives to QueryText: the start becomes 282
  // and the capacity for text 280. The reset below undoes the move as well as emptying the text.
  std::size_t capacity = ShiftRecordCacheStart(100);
  EXPECT_EQ(capacity, kRecordCacheBlockSize - 2 - 282);
  EXPECT_EQ(QueryTextCapacity(), 280u);
  ResetQueryAndRecordCache();
  EXPECT_EQ(QueryText[0], 0);
  EXPECT_EQ(QueryTextCapacity(), 180u);
}

TEST_F(RecordCacheTest, DamagedRecordsAreDamagedFiles) {
  struct Case {
    const char* name;
    std::string records;
  };
  // Overwrites 1700 bytes from offset 265 on with the letter A. That is more than the 1620 bytes
  // of data a record may have, so the search for the terminator runs out of record before it finds
  // one.
  const std::string noNul = "patch 265 " + [] {
    std::string hex;
    for (int i = 0; i < 1700; ++i) hex += "41 ";
    return hex;
  }() + "\n";
  const Case cases[] = {
      {"record without terminator", "document\ntext \"abc\"\n" + noNul},
      {"trailer past the end of the file", "document\nrecord\ntext \"abc\"\ntrailer 50\n"},
      {"data above 1620 bytes", "document\ntext \"" + std::string(1700, 'y') + "\"\n"},
      {"two-byte trailer length below 128", "document\ntext \"abc\"\ntrailer 85 00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    // Must be cleared for each case: while it is set, a damaged record does not end in the
    // recovery throw, which the test of the long record below makes use of.
    FileErrorLogged = 0;
    ASSERT_GT(Open(c.records), 0);
    EXPECT_TRUE(ThrowsToRecovery([this] { FetchFirst(); }));
    ASSERT_GE(boxes_.Count(), 1u);
    EXPECT_TRUE(Contains(boxes_.Last().text, docfile_test::kDamagedText)) << boxes_.Last().text;
    // The error path has closed the file and zeroed the handle itself, which is why this loop has
    // no _lclose.
    EXPECT_EQ(DocFileHandle, 0);
  }
}

TEST_F(RecordCacheTest, LongRecordKeepsItsTextWhenTheErrorWasReported) {
  std::string text(1600, 'z');
  // The trailer is the byte hex 14 followed by 19 zero bytes, 20 bytes in all, which is too much
  // beside 1600 bytes of text.
  std::string trailer = "trailer 14";
  for (int i = 0; i < 19; ++i) trailer += " 00";
  ASSERT_GT(Open("document\ntext \"" + text + "\"\n" + trailer + "\n"), 0);
  // With the error marked as reported, the fetch returns instead of throwing. The text is kept
  // whole and the trailer is cut down to one byte, so the data length is 1600 + 1 = 1601.
  FileErrorLogged = 1;
  FetchFirst();
  EXPECT_EQ(CurrentTextLength, 1600);
  EXPECT_EQ(CurrentTrailerLength, 1);
  EXPECT_EQ(CurrentDataLength, 1601);
}

TEST_F(RecordCacheTest, ScrambledFileWithAndWithoutItsFlag) {
  const std::string doc = "document\ntext \"Geheimer Inhalt\"\n";
  ASSERT_GT(Open("scrambled\n" + doc), 0);
  CmdFirstDocument();
  LineBuffer* line = LockLine(0);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->text, "Geheimer Inhalt");
  UnlockLine(0);
  _lclose(DocFileHandle);
  DocFileHandle = 0;

  FreeAllLines();
  // The patch clears the byte at offset 9 of the header, while the records stay scrambled and are
  // now read as plain data.
  ASSERT_GT(Open("scrambled\n" + doc + "patch 9 00\n"), 0);
  // What the scrambled bytes look like as a record is left open: the load may end in the
  // damaged-file error or show some other text. Just the readable text is ruled out.
  bool threw = ThrowsToRecovery([] { CmdFirstDocument(); });
  if (!threw && LastLine >= 0) {
    LineBuffer* l = LockLine(0);
    if (l) {
      EXPECT_STRNE(l->text, "Geheimer Inhalt");
      UnlockLine(0);
    }
  }
}

TEST_F(RecordCacheTest, ProbesComeFromTheCacheOrTheFile) {
  ASSERT_GT(Open("document\ntext \"eins\"\ndocument deleted\ntext \"zwei\"\n"), 0);
  EXPECT_EQ(ReadRecordHead(0), 0);
  // The chain head is no record, hence the 0, but the probe still gets its link. A walk can
  // therefore start at the head and follow `next` as it would from a record.
  EXPECT_EQ(ReadRecordHead(kChainHeadPos), 0);
  DWORD first = HeaderDword(kChainHeadPos);
  EXPECT_EQ(RecordProbe.next, first);
  ASSERT_EQ(ReadRecordHead(first), 1);
  EXPECT_EQ(RecordProbe.flags, kOneRecordDocument);
  EXPECT_EQ(RecordProbe.text0, 'e');
  // The probe follows the raw chain and does not step over deleted records; the caller has to look
  // at the deleted bit.
  ASSERT_EQ(ReadRecordHead(RecordProbe.next), 1);
  EXPECT_EQ(RecordProbe.flags, kOneRecordDocument | kRecordDeleted);
}

// Freeing the cache leaves no current record inside it: the current record
// becomes an empty one-record document in the single-record buffer.
TEST_F(RecordCacheTest, FreeingTheCacheLeavesNoRecordInIt) {
  ASSERT_GT(Open("document\ntext \"eins\"\n"), 0);
  SetCurrentRecordPos(HeaderDword(kChainHeadPos));
  FetchRecord();
  // Makes sure that the record really lies in the block before it is freed; otherwise the checks
  // below would prove nothing.
  ASSERT_GE(CurrentRecord, RecordCache.block.data());
  ASSERT_LT(CurrentRecord, RecordCache.block.data() + RecordCache.block.size());
  FreeRecordCache();
  EXPECT_EQ(CurrentRecord, SingleRecordBuffer.data());
  EXPECT_EQ(CurrentRecordFlags(), kOneRecordDocument);
  EXPECT_EQ(CurrentRecordNext(), 0u);
  // Leaves the test with an allocated block, as the other tests of this fixture do.
  AllocRecordCache();
}

// --- Locks ----------------------------------------------------------------------

class LockTest : public DocFileFixture {};

TEST_F(LockTest, HeaderLockWaitsForAShortLock) {
  std::string path = Write("document\ntext \"x\"\n");
  ASSERT_GT(OpenDocFile(), 0);
  ASSERT_TRUE(NetworkLocking);
  {
    OtherStation other(path, 0, 256);
    store_testing::SetLockWaitHook(nullptr);
    int released = 0;
    // Lets go at the second try; `released` makes sure that this happens once, even if the hook is
    // called with 2 again.
    platform::testing::SetLockRetryHook([&](int tries) {
      if (tries == 2 && !released++) other.Release();
    });
    boxes_.Clear();
    EXPECT_GE(ReadDocHeader(), 246);
    // The hook holds references to `other` and `released`, so it must be removed before the block
    // ends and they are gone.
    platform::testing::SetLockRetryHook({});
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(LockTest, HeaderLockHeldElsewhereShowsItsBoxAndReads) {
  std::string path = Write("document\ntext \"x\"\n");
  ASSERT_GT(OpenDocFile(), 0);
  OtherStation other(path, 0, 256);
  boxes_.Clear();
  // A header lock that cannot be had is reported but does not stop the read: the header still
  // arrives in full length.
  EXPECT_GE(ReadDocHeader(), 246);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Dateikopf kann nicht gesperrt werden");
}

TEST_F(LockTest, IndexRangeWaitEndsWhenTheOtherStationLetsGo) {
  std::string path = Write("set indexTableOffset 64\ndocument\ntext \"x\"\n");
  ASSERT_GT(OpenDocFile(), 0);
  OtherStation* other = new OtherStation(path, 0, 64);
  // The wait hook is a lambda without captures, so it reaches the other station through a static.
  // Setting that to null after the release keeps a later try from using it again.
  static OtherStation* gOther;
  gOther = other;
  store_testing::SetLockWaitHook([](int tries) {
    if (tries == 3 && gOther) {
      gOther->Release();
      gOther = nullptr;
    }
  });
  HFILE index = _lopen(path.c_str(), OF_READ);
  EXPECT_EQ(LockIndexRange(index, 64), 1);
  ASSERT_FALSE(dialogs_.Records().empty());
  EXPECT_EQ(dialogs_.Records().back().templateName, "CSEL");
  EXPECT_FALSE(dialogs_.Records().back().modal);
  // The wait box is not modal, so the frame window must be usable again after the wait. A session
  // may also have no frame window.
  EXPECT_TRUE(IsWindowEnabled(FrameWindow) || !FrameWindow);
  _lclose(index);
  delete other;
}

TEST_F(LockTest, CancelledReadWaitIsAReadError) {
  std::string path = Write("document\ntext \"x\"\n");
  ASSERT_GT(OpenDocFile(), 0);
  OtherStation other(path, 0, 1);
  dialogs_.OnEvery("NET_READ_DLG").Press(IDCANCEL);
  BYTE buffer[4];
  // A read at the very end finds no bytes and therefore takes the re-lock byte, byte 0, which the
  // other station holds. That brings up the wait box, and its Cancel turns the read into an error.
  DWORD end = static_cast<DWORD>(std::filesystem::file_size(path));
  EXPECT_TRUE(ThrowsToRecovery([&] { ReadDocFileAt(end, buffer, sizeof buffer); }));
  ASSERT_GE(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Lesen in " + path);
}

// The wait boxes try once at a time and let messages through between
// tries, so Cancel ends the wait at once, and a lock that comes free is
// taken at the next try.
TEST_F(LockTest, WaitBoxesTryOnceAtATimeAndReactToCancelAtOnce) {
  struct Case {
    const char* name;
    LockWaitKind kind;
    const char* box;
  };
  const Case cases[] = {{"re-lock byte", LockWaitKind::ReadRelock, "NET_READ_DLG"},
                        {"index range", LockWaitKind::IndexRange, "CSEL"}};
  static int gTries;
  static OtherStation* gOther;
  for (const Case& c : cases) {
    for (bool cancel : {true, false}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(cancel ? "cancelled" : "freed at the third try");
      std::string path = Write("set indexTableOffset 64\ndocument\ntext \"x\"\n");
      ASSERT_GT(OpenDocFile(), 0);
      // Locking 64 bytes from the start covers both kinds of wait: the re-lock byte at 0 and the
      // index range below the table offset of 64.
      OtherStation* other = new OtherStation(path, 0, 64);
      // With null the hook releases nothing, so in the cancelled runs the lock stays held and
      // Cancel is the only way out.
      gOther = cancel ? nullptr : other;
      gTries = 0;
      store_testing::SetLockWaitInterval(5);
      store_testing::SetLockWaitHook([](int tries) {
        gTries = tries;
        if (tries == 3 && gOther) {
          gOther->Release();
          gOther = nullptr;
        }
      });
      int layerRetries = 0;
      // Counts the tries the platform layer makes on its own. It must stay at 0, since a retry
      // loop down there would hold up the messages between two tries, and with them Cancel.
      platform::testing::SetLockRetryHook([&](int) { ++layerRetries; });
      dialogs_.Clear();
      if (cancel) dialogs_.OnEvery(c.box).Press(IDCANCEL);
      HFILE file = _lopen(path.c_str(), OF_READ);
      _llseek(file, 0, FILE_BEGIN);
      EXPECT_EQ(WaitForNetworkLock(file, c.kind), cancel ? 1 : 0);
      // Cancel ends the wait after the first try. Otherwise the lock is released in the hook's
      // third call and taken without a fourth.
      EXPECT_EQ(gTries, cancel ? 1 : 3);
      EXPECT_EQ(layerRetries, 0);
      EXPECT_TRUE(!FrameWindow || IsWindowEnabled(FrameWindow));
      // This hook refers to `layerRetries`, which ends with the loop body, so it has to go before
      // the next round.
      platform::testing::SetLockRetryHook({});
      store_testing::SetLockWaitHook(nullptr);
      store_testing::SetLockWaitInterval(0);
      _lclose(file);
      delete other;
      _lclose(DocFileHandle);
      DocFileHandle = 0;
    }
  }
}

TEST_F(LockTest, ReadOfNothingAtTheEndTakesTheRelockByte) {
  std::string path = Write("document\ntext \"x\"\n");
  ASSERT_GT(OpenDocFile(), 0);
  BYTE buffer[4];
  DWORD end = static_cast<DWORD>(std::filesystem::file_size(path));
  // Zero bytes at the end of the file is a normal result and shows no box, unlike the cancelled
  // wait above.
  EXPECT_EQ(ReadDocFileAt(end, buffer, sizeof buffer), 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
  // The byte is free again: another station can take it at once.
  OtherStation other(path, 0, 1);
}

TEST_F(LockTest, BusyProbe) {
  std::string path = Write("document\nrecord flags=14\ntext \"x\"\n");
  ASSERT_GT(OpenDocFile(), 0);
  CmdFirstDocument();
  // No other station holds a lock yet: the flags stored in the record are enough to make the
  // document count as busy, and that gives just a message on the status line.
  CheckDocumentBusy();
  EXPECT_TRUE(DocumentBusyElsewhere);
  EXPECT_STREQ(StatusMessage, "Dokument wird von anderer Station bearbeitet.");

  // Now the first 9 bytes of the shown document's record are locked. The probe runs into the lock
  // itself, which is answered with a box and the closing of the file instead of the status line.
  OtherStation other(path, DocumentStartPos, 9);
  boxes_.Clear();
  CheckDocumentBusy();
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, A("Kein weiterer Dateizugriff möglich. Datei wird geschlossen !"));
}

}  // namespace
