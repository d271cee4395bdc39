// What the loader reads beside the text: stored pictures of every kind,
// OLE objects plain and compressed with the block decompressor, the font
// table mapped onto the program's fonts, hyperlink entries and bookmarks,
// and the section lines of report templates; and the damaged entries of
// each, which are skipped or give the error the reader names.
#include <dirent.h>

#include <cstdlib>

#include "loader_test_support.h"
#include "shell/command_table.h"
#include "shell/fonts.h"
#include "shell/startup_tables.h"

namespace {

using loader_test::LoaderFixture;
using loader_test::Runs;

// Four bytes of a little-endian 32-bit value, for patches.
std::vector<BYTE> U32(DWORD v) {
  // The conversion to BYTE keeps the low eight bits of each shifted value: 0x7FFFFFF0 becomes F0
  // FF FF 7F.
  return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
}

class LoaderObjectsTest : public LoaderFixture {
 protected:
  void SetUp() override {
    LoaderFixture::SetUp();
    // The value is copied into a string before setenv can overwrite it. An unset and an empty
    // TMPDIR are both kept as "", and TearDown unsets the variable in either case.
    savedTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    tmp_ = dir_ + "/tmp";
    std::filesystem::create_directory(tmp_);
    // Temporary files now go to a directory of this test's own, so TempFiles counts nothing that
    // other programs leave behind.
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    // Freeing the lines must also release the pictures and objects they use. The two counts that
    // follow check this after every test of the fixture.
    FreeAllLines();
    EXPECT_EQ(platform::imaging::testing::LiveImageCount(), 0);
    EXPECT_EQ(platform::ole::testing::LiveObjectCount(), 0);
    if (savedTmp_.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", savedTmp_.c_str(), 1);
    LoaderFixture::TearDown();
  }

  // The temporary files left in the test's temporary directory.
  int TempFiles() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp_)) {
      (void)e;
      ++n;
    }
    return n;
  }

  // Returns a copy, so the table does not stay locked while a test looks at the record. A missing
  // table gives a zero record, whose handle of 0 reads as "no picture".
  PictureRecord Picture(int slot) {
    PictureRecord* table = LockPictureTable();
    PictureRecord p = table ? table[slot] : PictureRecord{};
    UnlockPictureTable();
    return p;
  }

  // Builds the description, applies the patches and truncation that `edit`
  // makes with the layout, and loads the first document.
  template <typename Edit>
  void LoadEdited(const std::string& description, Edit&& edit) {
    qel::QelFile file = qel::ParseDescription(description);
    qel::Layout layout;
    // BuildQel fills the layout with the positions of the stored entries. The edit needs them for
    // its patches, so it runs after this and before Write puts the damaged file on disk.
    qel::BuildQel(file, layout);
    edit(file, layout);
    Write(file, layout);
    ASSERT_GT(OpenDocFile(), 0);
    LoadFirst();
  }

  std::string tmp_;
  std::string savedTmp_;
};

// --- Pictures --------------------------------------------------------------------

constexpr char kThreePictures[] =
    "picture bild kind=5 width=4 height=3 dispwidth=40 dispheight=30\n"
    "data bmp 4 3\n"
    "picture knopf kind=6 width=16 height=16\n"
    "picture punkte kind=0 width=8 height=2 rowbytes=2 planes=1 bpp=1\n"
    "data fill 4 0xAA\n"
    "document\n"
    "text \"\\x1F eins \\x1F zwei \\x1F\"\n"
    "entry line=0 col=0 pictures=bild,knopf,punkte picture=0\n"
    "entry col=7 picture=1\n"
    "entry col=14 picture=2\n";

TEST_F(LoaderObjectsTest, PicturesOfEveryKindAreMade) {
  Load(kThreePictures);
  auto line = Line(0);
  EXPECT_EQ(line.text, "\x1F eins \x1F zwei \x1F");
  // Each picture stands at its placeholder, at columns 0, 7 and 14, as a run of code 7 whose value
  // is the picture's number. One column later a run of code 9 follows.
  EXPECT_EQ(line.runs,
            (Runs{{0, 7, 0}, {1, 9, 2}, {7, 7, 1}, {8, 9, 2}, {14, 7, 2}, {15, 9, 2}}));
  EXPECT_EQ(PictureDirectory.count, 3);
  PictureRecord image = Picture(0);
  EXPECT_EQ(image.head.kind, 5);
  EXPECT_EQ(image.head.displayWidth, 40);
  EXPECT_NE(image.handle, 0);
  int w = 0, h = 0, bpp = 0;
  EXPECT_TRUE(bool(ImageGetDib(static_cast<HIMAGE>(image.handle), &w, &h, &bpp)));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  // Only the first picture lives in the imaging library. The other two are plain bitmaps, which is
  // why GetObject can describe them.
  EXPECT_EQ(platform::imaging::testing::LiveImageCount(), 1);
  PictureRecord builtIn = Picture(1);
  EXPECT_EQ(builtIn.head.kind, 6);
  BITMAP bm{};
  // This picture has no data in the file, yet a bitmap 16 wide must come out of it.
  ASSERT_GT(GetObject(HGDIOBJ(builtIn.handle), sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 16);
  PictureRecord bits = Picture(2);
  ASSERT_GT(GetObject(HGDIOBJ(bits.handle), sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 2);
  BYTE back[4] = {};
  // Two rows of two bytes each make four bytes.
  EXPECT_EQ(GetBitmapBits(HBITMAP(bits.handle), 4, back), 4);
  EXPECT_EQ(back[0], 0xAA);
  FreeAllLines();
  EXPECT_EQ(platform::imaging::testing::LiveImageCount(), 0);
  // The handle in the table is cleared as well as released, so a later look at the slot cannot
  // find a stale one.
  EXPECT_EQ(Picture(0).handle, 0);
}

// One damaged picture: the statement that describes it and, if wanted, a false length to be
// written over the stored one.
struct BadPicture {
  const char* name;
  const char* picture;  // the picture statement and its data
  long patchLengthTo;   // -1: none; else the stored L
};

class BadPictureTest : public LoaderObjectsTest, public ::testing::WithParamInterface<BadPicture> {};

TEST_P(BadPictureTest, IsSkipped) {
  const BadPicture& c = GetParam();
  // The tail is the same for every case: a placeholder that uses the picture, then an x that shows
  // the text behind it is still read.
  LoadEdited(std::string(c.picture) +
                 "document\ntext \"\\x1Fx\"\nentry line=0 col=0 pictures=p picture=0\n",
             [&](qel::QelFile& file, qel::Layout& layout) {
               if (c.patchLengthTo >= 0) {
                 // The length stands at the very start of the stored picture, so the patch goes to
                 // the entry's own position.
                 file.patches.push_back({layout.pictures[0], U32(DWORD(c.patchLengthTo))});
               }
             });
  // A bad picture leaves its slot empty, while the document loads on with its text intact and
  // without any message.
  EXPECT_EQ(Picture(0).handle, 0);
  EXPECT_EQ(Line(0).text, "\x1Fx");
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// The first two cases falsify the stored length; the others contradict themselves. 64 rows of 8
// bytes need 512 bytes where 16 are given, and 64 pixels need 8 bytes a row even at one bit each,
// where 2 are given.
INSTANTIATE_TEST_SUITE_P(
    Loader, BadPictureTest,
    ::testing::Values(
        BadPicture{"LengthPastTheFile",
                   "picture p kind=0 width=8 height=2 rowbytes=2\ndata fill 4 1\n", 0x7FFFFFF0},
        BadPicture{"LengthBelowTheHead",
                   "picture p kind=0 width=8 height=2 rowbytes=2\ndata fill 4 1\n", 20},
        BadPicture{"DimensionsDoNotFitTheLength",
                   "picture p kind=0 width=64 height=64 rowbytes=8\ndata fill 16 1\n", -1},
        BadPicture{"ZeroPlanes",
                   "picture p kind=0 width=8 height=2 rowbytes=2 planes=0\ndata fill 4 1\n", -1},
        BadPicture{"AbsurdBits",
                   "picture p kind=0 width=8 height=2 rowbytes=2 bpp=77\ndata fill 4 1\n", -1},
        BadPicture{"AbsurdWidth",
                   "picture p kind=0 width=30000 height=1 rowbytes=2\ndata fill 4 1\n", -1},
        BadPicture{"RowsNarrowerThanTheWidth",
                   "picture p kind=0 width=64 height=1 rowbytes=2\ndata fill 4 1\n", -1},
        BadPicture{"ImageDataOfNoKnownFormat", "picture p kind=5\ndata text \"kein Bild\"\n", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- OLE objects -----------------------------------------------------------------------

std::string OleDocument(const char* storage, const char* native = "Inhalt") {
  // Describes a document with one object, whose placeholder stands at column 4 behind "vor ". The
  // storage word chooses how the object is packed, and the rest stays the same so that results can
  // be compared.
  return std::string("ole obj storage=") + storage +
         " type=2 object=\"Noctil0001\" bounds=0,0,40,30\n"
         "data olestream \"Paint.Picture\" \"" + native + "\"\n"
         "document\ntext \"vor \\x1F nach\"\nentry line=0 col=0 oles=obj\nentry col=4 ole=0\n";
}

TEST_F(LoaderObjectsTest, ObjectsLoadPlainAndCompressed) {
  // Two blocks hold 32,768 bytes, so this content needs a third and tests the joining of blocks.
  // The short text fits into one.
  const std::string bigNative(40000, 'n');  // more than two 16 KB blocks
  for (const char* storage : {"plain", "compressed", "stored"}) {
    for (const std::string& native : {std::string("Inhalt"), bigNative}) {
      SCOPED_TRACE(std::string(storage) + " " + std::to_string(native.size()));
      Load(OleDocument(storage, native.c_str()));
      ASSERT_NE(OleObjectTable[0], nullptr);
      // The object gets a run of code 8 with its number at the placeholder and a run of code 9 one
      // column on, the same pattern as for pictures.
      EXPECT_EQ(Line(0).runs, (Runs{{4, 8, 0}, {5, 9, 3}}));
      EXPECT_EQ(Line(0).text, "vor \x1F nach");
      OleClientObject* record = OleObjectTable[0];
      EXPECT_EQ(record->type, 2u);
      EXPECT_EQ(record->saveState, 0);
      EXPECT_EQ(record->bounds.right, 40);
      EXPECT_EQ(record->bounds.bottom, 30);
      platform::ole::ObjectInfo info;
      ASSERT_TRUE(platform::ole::QueryObjectInfo(record->object, info));
      EXPECT_EQ(info.className, "Paint.Picture");
      // The content must come back byte for byte, whichever way it was stored.
      EXPECT_EQ(std::string(info.native.begin(), info.native.end()), native);
      // Loading may go through temporary files, but none may remain once the object is made.
      EXPECT_EQ(TempFiles(), 0);
      EXPECT_TRUE(boxes_.Boxes().empty());
      EXPECT_EQ(OleLoadInProgress, 0);
      // The loop loads six files in one test, so lines and objects are freed and the file is
      // closed before the next round opens its own.
      FreeAllLines();
      EXPECT_EQ(OleObjectTable[0], nullptr);
      _lclose(DocFileHandle);
      DocFileHandle = 0;
    }
  }
}

TEST_F(LoaderObjectsTest, ScrambledFilesUnscrambleTheirPicturesAndObjects) {
  Load(std::string("scrambled\n") + kThreePictures);
  for (int k = 0; k < 3; ++k) EXPECT_NE(Picture(k).handle, 0) << k;
  BYTE back[4] = {};
  EXPECT_EQ(GetBitmapBits(HBITMAP(Picture(2).handle), 4, back), 4);
  // The fill byte is checked in both rows, at offsets 0 and 2, so unscrambling has to hold beyond
  // the first row.
  EXPECT_EQ(back[0], 0xAA);
  EXPECT_EQ(back[2], 0xAA);
  FreeAllLines();
  _lclose(DocFileHandle);
  DocFileHandle = 0;
  for (const char* storage : {"plain", "compressed"}) {
    SCOPED_TRACE(storage);
    Load(std::string("scrambled\n") + OleDocument(storage));
    ASSERT_NE(OleObjectTable[0], nullptr);
    platform::ole::ObjectInfo info;
    ASSERT_TRUE(platform::ole::QueryObjectInfo(OleObjectTable[0]->object, info));
    EXPECT_EQ(std::string(info.native.begin(), info.native.end()), "Inhalt");
    FreeAllLines();
    _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
}

// Where the parts of the stored entry of the first object lie.
constexpr DWORD kOleHead = 47;

// One damaged object with the outcome expected of it. Message and run are separate, since a load
// can fail silently and can keep the run although no object was made.
struct BadObject {
  const char* name;
  const char* storage;
  // Builds the edit from the entry's position and the file's end.
  std::function<void(qel::QelFile&, DWORD entry, DWORD end)> edit;
  const char* message;  // the box at the end of the load, or "" for none
  bool run;             // the object's runs stay in the line
};

class BadObjectTest : public LoaderObjectsTest, public ::testing::WithParamInterface<BadObject> {};

TEST_P(BadObjectTest, EndsAsTheReaderSays) {
  const BadObject& c = GetParam();
  // Boxes from earlier steps would spoil the exact count below.
  boxes_.Clear();
  LoadEdited(OleDocument(c.storage), [&](qel::QelFile& file, qel::Layout& layout) {
    c.edit(file, layout.oleObjects[0], layout.end);
  });
  // Whatever the damage, no object may stay in the table, no temporary file on disk and no load
  // marked as in progress.
  EXPECT_EQ(OleObjectTable[0], nullptr);
  EXPECT_EQ(TempFiles(), 0);
  EXPECT_EQ(OleLoadInProgress, 0);
  if (c.message[0]) {
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().text, docfile_test::A(c.message));
    EXPECT_EQ(boxes_.Last().caption, "Noctil");
  } else {
    EXPECT_TRUE(boxes_.Boxes().empty());
  }
  // The placeholder's runs are the only ones in this line, so an empty list means that the
  // object's run was dropped.
  EXPECT_EQ(!Line(0).runs.empty(), c.run);
}

// Damage in the packed data or its head brings a message and keeps the run. A plain stream cut
// short keeps the run but says nothing. Only when the file ends where the entry would begin is the
// run dropped as well.
INSTANTIATE_TEST_SUITE_P(
    Loader, BadObjectTest,
    ::testing::Values(
        BadObject{"BlocksRunPastTheFile", "compressed",
                  [](qel::QelFile& f, DWORD, DWORD end) { f.truncateTo = end - 3; },
                  "OLE-Objekt kann nicht dekomprimiert werden.", true},
        BadObject{"BlockLongerThan16K", "compressed",
                  [](qel::QelFile& f, DWORD at, DWORD) {
                    // The two bytes read as 0x5001, a block length of 20,481, which is more than
                    // the 16,384 a block may have.
                    f.patches.push_back({at + kOleHead + 4, {0x01, 0x50}});
                  },
                  "OLE-Objekt kann nicht dekomprimiert werden.", true},
        BadObject{"ExpandedLengthZero", "compressed",
                  [](qel::QelFile& f, DWORD at, DWORD) {
                    // The expanded length is set to 0 while the blocks behind it stay whole, so
                    // the length alone must cause the refusal.
                    f.patches.push_back({at + kOleHead, U32(0)});
                  },
                  "OLE-Objekt kann nicht dekomprimiert werden.", true},
        BadObject{"HeadCutShort", "compressed",
                  [](qel::QelFile& f, DWORD at, DWORD) { f.truncateTo = at + 20; },
                  "Der Trailer-Block läßt sich nicht aus dem gepackten Objekt auslesen.", true},
        BadObject{"PositionBeyondTheFile", "compressed",
                  [](qel::QelFile& f, DWORD at, DWORD) { f.truncateTo = at; }, "", false},
        BadObject{"StreamCutShort", "plain",
                  [](qel::QelFile& f, DWORD, DWORD end) { f.truncateTo = end - 8; }, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each block starts with a control word, low byte first, whose bits are used from the top down: 0
// stands for a literal byte, 1 for a coded item. The word 0x0800 thus means four literals, then
// one code.
TEST(ExpandBlock, DecodesLiteralsFillsAndCopies) {
  std::vector<BYTE> out(kOleBlockSize);
  // A clear control word: sixteen literal bytes.
  std::vector<BYTE> literals = {0x00, 0x00};
  for (int i = 0; i < 16; ++i) literals.push_back(BYTE('A' + i));
  // The result is the number of bytes written, here one for each of the sixteen clear bits.
  ASSERT_EQ(ExpandBlock(literals, out), 16u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 16), "ABCDEFGHIJKLMNOP");
  // 0x21 0x00 0x05 after "abcd": 21 bytes from 4 back, overlapping.
  std::vector<BYTE> copy = {0x00, 0x08, 'a', 'b', 'c', 'd', 0x21, 0x00, 0x05};
  // In 0x21 the high half N is 2 and the low half L is 1. With H = 0 the distance is 1 + 0 + 3 =
  // 4, and the length is the third byte plus 16, so 21. The copy reads bytes it has just written,
  // which repeats "abcd".
  ASSERT_EQ(ExpandBlock(copy, out), 25u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 25), "abcdabcdabcdabcdabcdabcda");
  // Fills: N 0 gives L + 3 copies, N 1 L + 16 H + 19.
  std::vector<BYTE> fills = {0x00, 0xC0, 0x02, 'x', 0x11, 0x01, 'y'};
  // 0x02 has N = 0 and L = 2, which gives 5 times x. 0x11 0x01 has N = 1, L = 1 and H = 1, which
  // gives 1 + 16 + 19 = 36 times y. The last of the 41 bytes is at index 40.
  ASSERT_EQ(ExpandBlock(fills, out), 5u + 36u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "xxxxx");
  EXPECT_EQ(out[40], 'y');
  // N 3..15: N bytes from L + 16 H + 3 back.
  std::vector<BYTE> shortCopy = {0x00, 0x10, 'a', 'b', 'c', 0x40, 0x00};
  // 0x40 0x00 copies 4 bytes from 3 back, so the fourth is the a that this copy wrote first.
  ASSERT_EQ(ExpandBlock(shortCopy, out), 7u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 7), "abcabca");
}

// A result of 0 stands for any damage, so the caller needs only one check. In the first case one
// byte has been written when a copy asks for a distance of 3; in the last, a code of three bytes
// ends after two.
TEST(ExpandBlock, DamagedBlocksGiveZero) {
  std::vector<BYTE> out(kOleBlockSize);
  // A copy whose distance reaches before the output.
  EXPECT_EQ(ExpandBlock(std::vector<BYTE>{0x00, 0x40, 'a', 0x30, 0x00}, out), 0u);
  // Fills past 16,384 bytes.
  std::vector<BYTE> big = {0xFF, 0xFF};
  // Each fill is 15 + 16 * 255 + 19 = 4,114 bytes long. Three make 12,342, so the fourth would run
  // past the end of the output.
  for (int i = 0; i < 16; ++i) big.insert(big.end(), {0x1F, 0xFF, 'z'});
  EXPECT_EQ(ExpandBlock(big, out), 0u);
  // A coded item cut off by the end of the block.
  EXPECT_EQ(ExpandBlock(std::vector<BYTE>{0x00, 0x80, 0x21, 0x00}, out), 0u);
}

// --- Font table --------------------------------------------------------------------------

class FontTableTest : public LoaderObjectsTest {
 protected:
  void SetUp() override {
    LoaderObjectsTest::SetUp();
    // The block is zeroed, so the entries behind the three faces are empty and cannot match a
    // name.
    FaceTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFaceTableSize);
    auto* list = static_cast<BYTE*>(GlobalLock(FaceTable));
    // Writes one entry: a zero byte, the pitch, then the face name with its terminator. The index
    // i is the number by which the program knows the font.
    auto put = [&](int i, const char* face, BYTE pitch) {
      BYTE* e = list + i * kFaceTableEntrySize;
      e[0] = 0;
      e[1] = pitch;
      std::strcpy(reinterpret_cast<char*>(e + 2), face);
    };
    put(0, "Arial", 34);
    put(1, "Courier New", 49);
    put(2, "Times New Roman", 18);
    GlobalUnlock(FaceTable);
    // A face that is not in the table falls back to this one, which stands at index 1.
    std::strcpy(gSettings.fontIndexFace, "Courier New");
  }
  void TearDown() override {
    // The handle is cleared after freeing, so nothing later works on a released block.
    GlobalFree(FaceTable);
    FaceTable = HGLOBAL();
    LoaderObjectsTest::TearDown();
  }
};

TEST_F(FontTableTest, EntriesMapOntoTheProgramFonts) {
  Load(
      "font \"times new roman\" pitch=18 charset=0\n"
      "font \"Nicht Installiert\" pitch=18 charset=0\n"
      "font \"Arial\" pitch=34 charset=0\n"
      "document\ntext \"abcdef\"\n"
      "entry line=0 col=0 font=0\nentry col=2 font=1\nentry col=4 font=2\n");
  // The value is the last index, not the count: three fonts give 2.
  EXPECT_EQ(FontTableLast, 2);
  // The file writes the name in lower case, yet it matches "Times New Roman" at index 2, so case
  // does not count.
  EXPECT_EQ(ProgramFontFromFileIndex(0), 2);
  EXPECT_EQ(ProgramFontFromFileIndex(1), 1);  // the default font
  EXPECT_EQ(ProgramFontFromFileIndex(2), 0);
  EXPECT_EQ(ProgramFontFromFileIndex(3), 3);  // past the table: the index itself
  auto* table = static_cast<const BYTE*>(GlobalLock(FontTableBlock));
  // Entries are 35 bytes long with the name one byte in, so this is entry 1. The name of the
  // missing font has been replaced by that of the default font.
  EXPECT_STREQ(reinterpret_cast<const char*>(table + 35 + 1), "Courier New");
  GlobalUnlock(FontTableBlock);
  // The font at column 0 goes into the line's attributes and makes no run. Later changes become
  // runs of code 3, and both already hold program font numbers instead of the file's.
  EXPECT_EQ(Line(0).attributes.font, 2);
  EXPECT_EQ(Line(0).runs, (Runs{{2, 3, 1}, {4, 3, 0}}));
}

// --- Hyperlink entries and bookmarks ------------------------------------------------------

TEST_F(LoaderObjectsTest, HyperlinkEntriesOfEveryKind) {
  Load(
      "link a kind=1 first=\"Anker\"\n"
      "link b kind=3 first=\"Marke\" second=\"C:\\\\DATEN\\\\ANDERE.QEL\"\n"
      "link c kind=6 command=42\n"
      "link d kind=7 first=\"-x datei\" second=\"prog\"\n"
      "document\ntext \"abcdefgh\"\n"
      "entry line=0 col=1 link=a\nentry col=2 link=b\nentry col=3 link=c\nentry col=4 link=d\n");
  // Slots are filled from 1, so link b, the second in the file, is found at 2.
  ASSERT_NE(HyperlinkTable[2], nullptr);
  EXPECT_EQ(HyperlinkTable[2]->kind, HyperlinkKind::OtherFileBookmark);
  EXPECT_STREQ(HyperlinkTable[2]->first.data(), "Marke");
  // The path is escaped twice, once for C++ and once for the description, so four backslashes in
  // the source become one here.
  EXPECT_STREQ(HyperlinkTable[2]->second.data(), "C:\\DATEN\\ANDERE.QEL");
  ASSERT_NE(HyperlinkTable[3], nullptr);
  EXPECT_EQ(HyperlinkTable[3]->command, 42u);
  ASSERT_NE(HyperlinkTable[4], nullptr);
  EXPECT_STREQ(HyperlinkTable[4]->first.data(), "-x datei");
  EXPECT_STREQ(HyperlinkTable[4]->second.data(), "prog");
}

TEST_F(LoaderObjectsTest, OldMenuCommandNumbersBecomeCommandIndexes) {
  // The two tables are shared by the whole program, so full copies are kept and put back at the
  // end.
  auto savedLegacy = LegacyCommandTable;
  auto savedTable = CommandTable;
  // The conversion takes two steps: old number 7 leads to command id 2610, and that id is found at
  // index 5 of the command table, which is what the link keeps.
  LegacyCommandTable[7] = 2610;
  CommandTable[5].id = 2610;
  Load(
      "version 300\nlink alt kind=6 command=7\nlink fremd kind=6 command=500\n"
      "document\ntext \"abc\"\nentry line=0 col=1 link=alt\nentry col=2 link=fremd\n");
  ASSERT_NE(HyperlinkTable[1], nullptr);
  EXPECT_EQ(HyperlinkTable[1]->command, 5u);
  ASSERT_NE(HyperlinkTable[2], nullptr);
  EXPECT_EQ(HyperlinkTable[2]->command, 500u);  // no old command: kept as read
  LegacyCommandTable = savedLegacy;
  CommandTable = savedTable;
}

TEST_F(LoaderObjectsTest, DamagedHyperlinkEntries) {
  const std::string d =
      "link a kind=1 first=\"Anker\"\ndocument\ntext \"abc\"\nentry line=0 col=1 link=a\n";
  // A name longer than its field: the entry is skipped.
  LoadEdited(d, [](qel::QelFile& f, qel::Layout& l) {
    // The byte behind the kind holds the length of the first name; 40 is more than the name field
    // takes.
    f.patches.push_back({l.hyperlinks[0] + 1, {40}});
  });
  EXPECT_EQ(HyperlinkTable[1], nullptr);
  EXPECT_TRUE(boxes_.Boxes().empty());
  // The same file is written anew below, so it must be closed first.
  _lclose(DocFileHandle);
  DocFileHandle = 0;
  // An unknown kind: the damaged-file error.
  qel::QelFile file = qel::ParseDescription(d);
  qel::Layout layout;
  qel::BuildQel(file, layout);
  // The kind is the entry's first byte. Unlike a name that is too long, an unknown kind ends the
  // whole load.
  file.patches.push_back({layout.hyperlinks[0], {9}});
  Write(file, layout);
  ASSERT_GT(OpenDocFile(), 0);
  EXPECT_TRUE(EndsDamaged([&] { LoadFirst(); }));
}

TEST_F(LoaderObjectsTest, BookmarksAreFoundByNameAndTheWalkEnds) {
  const std::string d =
      "document eins\ntext \"eins\"\ndocument zwei\ntext \"zwei\"\n"
      "bookmark \"Erste\" target=eins\nbookmark \"Versteckt\" target=zwei hidden\n"
      "bookmark \"erste\" target=zwei\n";
  qel::QelFile file = qel::ParseDescription(d);
  qel::Layout layout;
  qel::BuildQel(file, layout);
  Write(file, layout);
  ASSERT_GT(OpenDocFile(), 0);
  // The search ignores case and stops at the first match. "Erste" and "erste" both fit, and the
  // target of the one that comes first in the chain is returned.
  EXPECT_EQ(FindBookmarkTarget("ERSTE"), layout.documentRecords[0][0]);
  // A hidden bookmark can still be found by its name.
  EXPECT_EQ(FindBookmarkTarget("versteckt"), layout.documentRecords[1][0]);
  EXPECT_EQ(FindBookmarkTarget("Keine"), 0u);
  BookmarkRecord record;
  EXPECT_EQ(ReadBookmark(layout.bookmarks[1], record), 41);
  EXPECT_EQ(record.kind, 1);
  EXPECT_STREQ(record.name.data(), "Versteckt");
  _lclose(DocFileHandle);
  // A chain whose second record links to itself ends.
  file.patches.push_back({layout.bookmarks[1] + 4, U32(layout.bookmarks[1])});
  Write(file, layout);
  ASSERT_GT(OpenDocFile(), 0);
  // Only a name that does not exist forces the walk through the whole chain; a match would end it
  // before the ring.
  EXPECT_EQ(FindBookmarkTarget("Keine"), 0u);
}

// --- Report templates ------------------------------------------------------------------------

class SectionLinesTest : public LoaderObjectsTest {
 protected:
  // Opens a file with one document and the report template `text`, whose
  // record becomes current, with the section tables made.
  void OpenTemplate(const std::string& text, const std::string& entries = "") {
    // The text is placed between quotes without escaping. A caller can therefore close the quote
    // and add statements of its own, as one of the footer cases does to begin a second record.
    qel::QelFile file = qel::ParseDescription("document\ntext \"eins\"\nreport vorlage\ntext \"" +
                                              text + "\"\n" + entries);
    qel::Layout layout;
    qel::BuildQel(file, layout);
    Write(file, layout);
    ASSERT_GT(OpenDocFile(), 0);
    ASSERT_TRUE(CreateSectionLineTables());
    // The layout functions read from the current record, so the position is moved to the
    // template's first record and that record is fetched before they are called.
    SetCurrentRecordPos(layout.reportRecords[0][0]);
    FetchRecord();
  }
  void TearDown() override {
    // The section tables are made in OpenTemplate, not in SetUp, so this fixture frees them before
    // the base class checks for leaks.
    FreeSectionLineTables();
    LoaderObjectsTest::TearDown();
  }
};

TEST_F(SectionLinesTest, HeaderLinesOfAReportTemplate) {
  OpenTemplate("Vorlage\\nKopf 1\\nKopf 2\\nKopf 3", "entry line=1 col=0 style=1\n");
  LayoutHeaderLines(2);
  ASSERT_EQ(gSectionCounts[0], 2);
  LineBuffer* line = LockSectionLine(0, 1);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->text, "Kopf 1");
  EXPECT_EQ(line->attributes.bold, 1);
  UnlockSectionLine(0, 1);
  line = LockSectionLine(1, 1);
  EXPECT_STREQ(line->text, "Kopf 2");
  UnlockSectionLine(1, 1);
}

TEST_F(SectionLinesTest, FooterLinesEndAtCaretDot) {
  OpenTemplate("Vorlage\\nNAME[\\n^E\\nFuss 1\\nFuss 2\\n^.\\nnicht");
  LayoutFooterLines();
  // Only the lines between "^E" and "^." count; "nicht" stands behind the end mark.
  EXPECT_EQ(gSectionCounts[1], 2);
}

// The footer starts behind its "^E" line, also when blanks lead it in or
// it stands in a later record, and in the formats the lines before it set.
TEST_F(SectionLinesTest, FooterLinesFollowTheirCaretELine) {
  // One template with the footer lines expected from it. The bold value is that of the first
  // footer line, and an empty footer leaves it unchecked.
  struct Case {
    std::string text;
    std::string entries;
    std::vector<std::string> footer;
    BYTE bold;
  };
  // The first case sets bold before the footer and expects it to carry over. The last two give no
  // footer: one template has no "^E" at all, and in the other it stands behind different text on
  // its line.
  const std::vector<Case> cases = {
      {"Vorlage\\nKopf\\nNAME[\\n^E\\nFuss 1\\nFuss 2\\n^.\\nORT[ x",
       "entry line=2 col=0 style=1\n", {"Fuss 1", "Fuss 2"}, 1},
      {"Vorlage\\nNAME[\\n   ^e\\nSeite ^P\\n^.", "", {"Seite ^P"}, 0},
      {"Vorlage\\nNAME[\\n^E\"\nrecord\ntext \"Fuss\\n^.", "", {"Fuss"}, 0},
      {"Vorlage\\nKopf\\nNAME[\\n^.\\nFuss", "", {}, 0},
      {"Vorlage\\nNAME[ ^E\\nFuss\\n^.", "", {}, 0},
  };
  for (const Case& c : cases) {
    OpenTemplate(c.text, c.entries);
    LayoutFooterLines();
    std::vector<std::string> footer;
    for (int i = 0; i < gSectionCounts[1]; ++i) {
      LineBuffer* line = LockSectionLine(i, 2);
      ASSERT_NE(line, nullptr) << c.text;
      footer.emplace_back(line->text);
      if (i == 0) {
        EXPECT_EQ(line->attributes.bold, c.bold) << c.text;
      }
      UnlockSectionLine(i, 2);
    }
    EXPECT_EQ(footer, c.footer) << c.text;
    // OpenTemplate makes new tables in each round, so the old ones are freed and the file is
    // closed here.
    FreeSectionLineTables();
    // The handle is tested first, so a file that is no longer open is not closed again.
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
}

TEST_F(LoaderObjectsTest, ReportLayoutModeSkipsTheNameAndEndsAtCaretDot) {
  ASSERT_GT(Open("document\ntext \"Name\\nerste\\nzweite\\n^.\\ndanach\"\n"), 0);
  // The mode is global and is switched on only around the load, so it does not reach later tests.
  ReportLayoutMode = 1;
  LoadFirst();
  ReportLayoutMode = 0;
  // "Name" is dropped as the template's name, and reading stops at "^.", so "danach" never becomes
  // a line.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"erste", "zweite"}));
}

}  // namespace
