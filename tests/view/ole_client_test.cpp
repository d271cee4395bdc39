// The OLE client objects of a shown document and the reactions to OLE
// statuses: activation (no servers exist, so an embedded object answers as
// an unavailable server does), the static-object warning, the retry box of
// a busy server, the busy cursor, bounds in HIMETRIC and the copy of a
// selected object.
#include <gtest/gtest.h>

#include <string>

#include "shell/shell_program_support.h"
#include "view/ole_client.h"

namespace {

// The tests open a one-object document in a full program session and then call the OLE client
// functions directly, mostly on the record in slot 0 of OleObjectTable. What the program shows is
// read back through the recorded message boxes and the answered dialogs. The type number written
// into the file decides how activation goes: 3 loads a static object, while the record switched to
// OT_EMBEDDED looks for a server. The busy cursor's depth and the selection are program-wide
// state, so a test that relies on them sets them up itself.
std::string ObjectFile(int type) {
  return "file windows\nole obj storage=plain type=" + std::to_string(type) +
         " object=\"Noctil0001\" bounds=0,0,40,30\n"
         "data olestream \"Paint.Picture\" \"Inhalt\"\n"
         "document one\n  text \"vor \\x1F nach\"\n  entry line=0 col=0 oles=obj\n  entry col=4 ole=0\n";
}

class OleClientTest : public shelltest::ProgramSession {
 protected:
  // The ASSERT macros leave a function with a plain return, so this helper has to be void. The
  // boxes are cleared last, so that later counts leave out anything shown while the file was
  // opened.
  void OpenObject(int type) {
    ASSERT_EQ(Start(MakeFile("ole.qel", ObjectFile(type))), 1);
    ASSERT_TRUE(CurrentDocWindow);
    ASSERT_TRUE(OleObjectTable[0]);
    boxes_.Clear();
  }
};

TEST_F(OleClientTest, AStaticObjectWarnsAndAnEmbeddedOneFindsNoServer) {
  OpenObject(3);
  ActivateOleObject(0, OleObjectTable[0]);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Warnung:  Statisches Objekt");
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  EXPECT_EQ(boxes_.Last().icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes_.Last().owner, CurrentDocWindow);
  // An embedded object keeps showing its presentation; activating it asks
  // for a server that does not exist and shows nothing.
  OleObjectTable[0]->type = OT_EMBEDDED;
  // The boxes are not cleared between the two activations, so a count still at 1 shows that this
  // one added none.
  ActivateOleObject(0, OleObjectTable[0]);
  EXPECT_EQ(boxes_.Count(), 1u);
  EXPECT_TRUE(OleObjectTable[0]->object);
}

TEST_F(OleClientTest, EachStatusGetsItsReaction) {
  ASSERT_EQ(Start(), 1);
  struct Case {
    OLESTATUS status;
    OLESTATUS result;
    const char* box;  // null: none
    bool retryBox;
  };
  const Case cases[] = {
      {OLE_OK, OLE_OK, nullptr, false},
      {OLE_WAIT_FOR_RELEASE, OLE_OK, nullptr, false},
      {OLE_BUSY, OLE_BUSY, nullptr, true},
      {OLE_ERROR_STATIC, OLE_ERROR_STATIC, "Warnung:  Statisches Objekt", false},
      {OLE_ERROR_NETWORK, OLE_ERROR_NETWORK, nullptr, false},
      {OLE_ERROR_LAUNCH, OLE_ERROR_LAUNCH, nullptr, false},
  };
  std::string line532, line533;
  bool cancelEnabled = false;
  // The view is read while the dialog is up, so the texts are copied into locals for the checks
  // after the call. Cancel ends the box, and the busy status is then handed back as it came.
  dialogs_.OnEvery("RetryBox").Read([&](const support::DialogView& view) {
    line532 = view.Text(532);
    line533 = view.Text(533);
    cancelEnabled = view.Control(IDCANCEL) && view.Control(IDCANCEL)->enabled;
  }).Press(IDCANCEL);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    boxes_.Clear();
    // A text left over from the busy row would make the rows after it look as if they had opened
    // the retry box.
    line532.clear();
    EXPECT_EQ(CheckOleStatus(c.status), c.result);
    EXPECT_EQ(boxes_.Count(), c.box ? 1u : 0u);
    if (c.box && boxes_.Count()) {
      EXPECT_EQ(boxes_.Last().text, c.box);
    }
    if (c.retryBox) {
      // The literal is split after \xe4 because the following "f" is a hex digit and would be
      // taken into the escape. \xf6 needs no split, since "n" is not one.
      EXPECT_EQ(line532, "\"Server Applikation\" ist besch\xe4""ftigt. Sie k\xf6nnen 'umschalten'");
      EXPECT_EQ(line533, "\"Server Applikation\" und korrigiere das Problem.");
      EXPECT_TRUE(cancelEnabled);
      EXPECT_FALSE(OleRetryBox);
    } else {
      EXPECT_TRUE(line532.empty());
    }
  }
  // The wait for release put the busy cursor on; its end takes it off.
  EXPECT_EQ(BusyCursorDepth(), 1);
  SetBusyCursor(BusyCursor::Off);
  EXPECT_EQ(BusyCursorDepth(), 0);
  // A further Off at depth 0 must not take the depth below zero, or the next On would not bring it
  // up to 1.
  SetBusyCursor(BusyCursor::Off);
  EXPECT_EQ(BusyCursorDepth(), 0);
}

TEST_F(OleClientTest, TheWaitForTheReleaseRestoresTheCursor) {
  OpenObject(2);
  const HCURSOR arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
  const HCURSOR wait = LoadCursor(HINSTANCE(), IDC_WAIT);
  SetCursor(arrow);
  CheckOleStatus(OLE_WAIT_FOR_RELEASE);
  // SetCursor returns the cursor it replaces, so setting the wait cursor again both checks that it
  // was showing and leaves it in place. The arrow is checked in the same way after the wait.
  EXPECT_EQ(SetCursor(wait), wait);
  EXPECT_EQ(WaitForOleRelease(OleObjectTable[0]), OLE_OK);
  EXPECT_EQ(SetCursor(arrow), arrow);
  EXPECT_EQ(BusyCursorDepth(), 0);
}

TEST_F(OleClientTest, BoundsGoToTheObjectInHimetricAndStayInPixels) {
  OpenObject(2);
  // HIMETRIC counts 2,540 units to the inch and y grows upwards, so top is the larger value here.
  // At 96 pixels per inch the width 5080 becomes 192 and the height 2540 becomes 96.
  RECT r{0, 2540, 5080, 0};
  HimetricToPixels(&r);
  EXPECT_EQ(r.right, 192);
  EXPECT_EQ(r.bottom, 96);
  OleClientObject* record = OleObjectTable[0];
  record->bounds = RECT{0, 0, 96, 48};
  EXPECT_EQ(SetOleObjectBounds(record), 1);
  EXPECT_EQ(record->bounds.right, 96);
  EXPECT_EQ(record->bounds.bottom, 48);
  RECT own{};
  ASSERT_EQ(OleQueryBounds(record->object, &own), OLE_OK);
  // The way back: 96 pixels are one inch, 2540 units, and 48 pixels are 1270. The height is top
  // minus bottom because the object's own bounds have y upwards.
  EXPECT_EQ(own.right - own.left, 2540);
  EXPECT_EQ(own.top - own.bottom, 1270);
}

TEST_F(OleClientTest, ChangesOfAnObjectArePostedToTheFrame) {
  OpenObject(2);
  OleClientObject* record = OleObjectTable[0];
  EXPECT_EQ(OleClientCallback(&record->client, OLE_QUERY_PAINT, record->object), 1);
  EXPECT_EQ(OleClientCallback(&record->client, OLE_QUERY_RETRY, record->object), 1);
  // The two queries are answered with 1 in the call itself, whereas a change is posted with the
  // record's address, to be handled later. The message is taken from the queue here before the
  // frame can get it.
  EXPECT_EQ(OleClientCallback(&record->client, OLE_CHANGED, record->object), 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, FrameWindow, UM_OLECHANGED, UM_OLECHANGED, PM_REMOVE));
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(record));
}

TEST_F(OleClientTest, CopyingASelectedObjectPutsItOnTheClipboardAndClearsTheSelection) {
  OpenObject(2);
  platform::testing::ResetClipboard();
  // "vor " fills columns 0 to 3, so the range from 4 to 5 covers just the object's placeholder
  // character.
  SelAnchorLine = SelExtentLine = CaretLine = 0;
  SelAnchorColumn = 4;
  SelExtentColumn = CaretColumn = 5;
  Command(2200);
  EXPECT_EQ(ObjectSelected, 0);
  EXPECT_FALSE(platform::testing::ClipboardFormats().empty());
  EXPECT_EQ(platform::testing::ClipboardText(), "");
}

TEST_F(OleClientTest, DeletingAnObjectFreesItsRecord) {
  OpenObject(2);
  const int live = platform::ole::testing::LiveObjectCount();
  OleClientObject* record = OleObjectTable[0];
  // The slot is emptied first, so that the table never points to a record that has been freed.
  OleObjectTable[0] = nullptr;
  EXPECT_EQ(DeleteOleObject(record, OleDisposal::Delete), 1);
  EXPECT_EQ(platform::ole::testing::LiveObjectCount(), live - 1);
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace
