// Files dropped on a document window become embedded "Package" objects:
// their names count on from the file's stored counter, the placeholder
// goes in where the file was dropped (below the last line, empty lines are
// appended down to the drop), and a full table or an unreadable file gives
// the drop's warning. Also the system's client and stream tables, the
// stream procedures' pieces, a change notice for a record that is gone,
// and one client document per window, revoked once when it closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/frame.h"
#include "shell/shell_program_support.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "view/docwindow.h"
#include "view/line_layout.h"
#include "view/ole_client.h"

namespace {

// Most tests send a file through the whole drop path and then read the outcome from
// OleObjectTable, the stored lines and the recorded boxes. The others call the stream procedures,
// the table creation or the change handler directly, using the globals OleClient, OleStream and
// OleClientDocument, which exist once Open has started the session. The counter in this file gives
// the next object its number, so 7 leads to "Noctil0007" and then "Noctil0008".
constexpr char kFile[] = R"(file windows
set oleNameCounter 7
document
  text "Hallo Welt"
)";
constexpr char kDropWarning[] = "Fehler beim Erzeugen eines neuen Objekts";

class OleDropTest : public shelltest::ProgramSession {
 protected:
  void Open() {
    ASSERT_EQ(Start(MakeFile("drop.qel", kFile)), 1);
    ASSERT_TRUE(CurrentDocWindow);
    dropped_ = workDir_ + "/brief.txt";
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // test drops the file.
    std::ofstream(dropped_) << "Lieber Leser";
    boxes_.Clear();
  }
  // The drop is posted, not sent, so it is handled while the session pumps; on return its results
  // can be checked.
  void Drop(const std::string& path, POINT at) {
    ASSERT_TRUE(platform::PostDroppedFiles(CurrentDocWindow, {path}, at));
    session_.PumpUntilIdle();
  }
  static std::string Name(const OleClientObject* record) {
    char name[32] = "";
    UINT size = sizeof name;
    if (!record || OleQueryName(record->object, name, &size) != OLE_OK) return "<none>";
    return name;
  }
  static int Slots() {
    int n = 0;
    for (const OleClientObject* r : OleObjectTable) n += r ? 1 : 0;
    return n;
  }

  std::string dropped_;
};

TEST_F(OleDropTest, ADroppedFileBecomesAPackageAtTheDropPoint) {
  Open();
  Drop(dropped_, POINT{1, 2});
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_EQ(platform::testing::OpenDropCount(), 0) << "the drop is finished";
  OleClientObject* record = OleObjectTable[0];
  ASSERT_TRUE(record);
  EXPECT_EQ(record->type, static_cast<DWORD>(OT_EMBEDDED));
  EXPECT_EQ(record->saveState, 2);
  // The bounds are half the system's icon size: icons of 32 pixels would give 16.
  EXPECT_EQ(record->bounds.right, GetSystemMetrics(SM_CXICON) / 2);
  EXPECT_EQ(record->bounds.bottom, GetSystemMetrics(SM_CYICON) / 2);
  EXPECT_EQ(Name(record), "Noctil0007");
  EXPECT_EQ(LineText(0), "\x1FHallo Welt");
  EXPECT_EQ(CaretColumn, 1);
  // The placeholder carries the object's runs: (0, 8, slot), (1, 9, 3).
  LineBuffer* line = LockLine(0);
  ASSERT_TRUE(line);
  ASSERT_GE(line->runCount, 2);
  EXPECT_EQ(line->runs[0].column, 0);
  EXPECT_EQ(line->runs[0].code, static_cast<BYTE>(FormatCode::OleObject));
  EXPECT_EQ(line->runs[0].value, 0);
  EXPECT_EQ(line->runs[1].column, 1);
  EXPECT_EQ(line->runs[1].code, static_cast<BYTE>(FormatCode::PairSecond));
  EXPECT_EQ(line->runs[1].value, 3);
  UnlockLineDiscard(0);

  // The next one counts on and takes the next slot.
  Drop(dropped_, POINT{1, 2});
  EXPECT_EQ(Name(OleObjectTable[1]), "Noctil0008");
  EXPECT_EQ(LineText(0), "\x1F\x1FHallo Welt");
  // The stored counter holds the next number to give out: it began at 7, and the two drops used 7
  // and 8.
  EXPECT_EQ(HeaderDword(97), 9u);
}

TEST_F(OleDropTest, ADropBelowTheLastLineAppendsEmptyLinesDownToIt) {
  Open();
  ASSERT_EQ(LastLine, 0);
  HDC dc = GetDC(CurrentDocWindow);
  const int height = LineHeightOf(dc, 0);
  ReleaseDC(CurrentDocWindow, dc);
  // With a height of 0 the drop would fall on the existing line, and nothing would have to be
  // appended.
  ASSERT_GT(height, 0);
  Drop(dropped_, POINT{200, 3 * height + height / 2});
  EXPECT_GE(LastLine, 3);
  EXPECT_EQ(CaretLine, LastLine);
  EXPECT_EQ(LineText(LastLine), "\x1F") << "the object lands at the start of the new last line";
  EXPECT_EQ(LineText(0), "Hallo Welt");
  EXPECT_EQ(LineText(1), "");
}

TEST_F(OleDropTest, AFullTableOrAnUnreadableFileWarnsAndInsertsNothing) {
  Open();
  Drop(workDir_ + "/fehlt.txt", POINT{1, 2});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, kDropWarning);
  EXPECT_EQ(Slots(), 0);
  EXPECT_EQ(LineText(0), "Hallo Welt");

  boxes_.Clear();
  // Filling every slot leaves the drop no free one. The live count is taken after this, so an
  // equal count later shows that the object made for the failed drop was released.
  for (OleClientObject*& slot : OleObjectTable) slot = NewOleClientObject(OleClientDocument);
  const int live = platform::ole::testing::LiveObjectCount();
  Drop(dropped_, POINT{1, 2});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, kDropWarning);
  EXPECT_EQ(LineText(0), "Hallo Welt");
  EXPECT_EQ(platform::ole::testing::LiveObjectCount(), live) << "the new object is released";
}

TEST_F(OleDropTest, TheSystemClientAndStreamAndTheirPieces) {
  Open();
  ASSERT_TRUE(OleClient);
  ASSERT_TRUE(OleStream);
  OleClientObject* record = NewOleClientObject(OleClientDocument);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->client.lpvtbl, OleClient->lpvtbl);
  // This record was never put into OleObjectTable, so the test has to free it itself.
  FreeOleClientObject(record);

  // 200,000 bytes go out and come back in 61,440-byte pieces; a read past
  // the end comes short.
  std::vector<BYTE> out(200000);
  // Neighbouring bytes differ, so data shifted by one byte would fail the comparison. The value
  // wraps at 256: index 37 gives 259, stored as 3.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<BYTE>(i * 7);
  const std::string path = workDir_ + "/stream.bin";
  OFSTRUCT of{};
  OleStream->file = OpenFile(path.c_str(), &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(OleStream->file, HFILE_ERROR);
  // 200,000 bytes make three full pieces, 184,320 bytes, and a last one of 15,680; the result is
  // the total and not the last piece.
  EXPECT_EQ(WRITESTREAM(&OleStream->base, out.data(), DWORD(out.size())), out.size());
  _lclose(OleStream->file);
  OleStream->file = OpenFile(path.c_str(), &of, OF_READ);
  std::vector<BYTE> in(out.size() + 1000);
  // The buffer is 1,000 bytes larger than the file, so the read has to stop at the end and return
  // what it really got.
  EXPECT_EQ(READSTREAM(&OleStream->base, in.data(), DWORD(in.size())), out.size());
  in.resize(out.size());
  EXPECT_EQ(in, out);
  _llseek(OleStream->file, 0, 0);
  EXPECT_EQ(READSTREAM(&OleStream->base, in.data(), 100), 100u);
  _lclose(OleStream->file);
  // OleStream is shared by the program, so it must not keep the number of a closed file. With
  // HFILE_ERROR in it, a read returns 0.
  OleStream->file = HFILE_ERROR;
  EXPECT_EQ(READSTREAM(&OleStream->base, in.data(), 100), 0u);
}

// Records whether the window was asked to close.
bool gCloseAsked = false;
LRESULT CloseRecorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The system uses the low four bits of wParam itself in WM_SYSCOMMAND, so they are masked off
  // before the comparison. Returning 0 without DefWindowProc keeps the window alive for the test
  // to destroy.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
    gCloseAsked = true;
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(OleDropTest, NoMemoryForTheTablesAsksTheWindowToClose) {
  Open();
  WNDCLASS wc{};
  wc.lpfnWndProc = CloseRecorder;
  wc.hInstance = platform::ProgramInstance();
  wc.lpszClassName = "OleCloseRecorder";
  RegisterClass(&wc);
  HWND window = CreateWindow("OleCloseRecorder", "", WS_POPUP, 0, 0, 10, 10, HWND(), HMENU(),
                             platform::ProgramInstance(), nullptr);
  LPOLECLIENT client = nullptr;
  OleFileStream* stream = nullptr;
  gCloseAsked = false;
  // The second allocation fails after the first has succeeded, so the function must also give up
  // what it already had: both pointers have to come back null.
  platform::testing::FailAllocationAt(2);
  EXPECT_EQ(CreateOleClientAndStream(platform::ProgramInstance(), window, &client, &stream), 0);
  platform::testing::FailAllocationAt(0);
  EXPECT_TRUE(gCloseAsked);
  EXPECT_FALSE(client);
  EXPECT_FALSE(stream);
  EXPECT_TRUE(OleClient) << "the system's tables stay";
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  DestroyWindow(window);
  UnregisterClass("OleCloseRecorder", platform::ProgramInstance());
}

TEST_F(OleDropTest, AChangeForARecordThatIsGoneIsIgnored) {
  Open();
  Drop(dropped_, POINT{1, 2});
  OleClientObject* record = OleObjectTable[0];
  ASSERT_TRUE(record);
  record->saveState = 0;
  // This record is in no slot of the table. A posted change can arrive after its record was
  // removed, so the handler has to find the address in the table before it writes to it.
  OleClientObject stranger{};
  stranger.saveState = 0;
  OnOleObjectChanged(reinterpret_cast<LPARAM>(&stranger));
  EXPECT_EQ(stranger.saveState, 0);
  OnOleObjectChanged(reinterpret_cast<LPARAM>(record));
  EXPECT_EQ(record->saveState, 1);
  // A change turns saveState 0 into 1, but 2, the state a dropped object starts with, has to
  // survive it.
  record->saveState = 2;
  OnOleObjectChanged(reinterpret_cast<LPARAM>(record));
  EXPECT_EQ(record->saveState, 2) << "a new object stays new";
}

TEST_F(OleDropTest, EachWindowIsOneClientDocumentUntilItCloses) {
  Open();
  EXPECT_TRUE(OleClientDocument);
  EXPECT_EQ(platform::ole::testing::LiveClientDocCount(), 1);
  Command(1300);
  EXPECT_EQ(platform::ole::testing::LiveClientDocCount(), 0);
  // The program's own handle is checked besides the library's count, since it must not outlive the
  // registration.
  EXPECT_EQ(OleClientDocument, 0);
}

}  // namespace
