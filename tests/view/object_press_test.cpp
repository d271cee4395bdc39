// Presses on an OLE object of the shown document: the pointer over it (and
// within three pixels of it) marks it, a press selects it with its handles
// drawn, a press on a handle sizes it until the repaint, a press on text
// deselects it, a handle press while another station edits the document
// ends at once, and a double click activates it (a static object warns).
#include <gtest/gtest.h>

#include <string>

#include "shell/shell_program_support.h"
#include "store/record_cache.h"
#include "view/doc_mouse.h"
#include "view/docwindow.h"
#include "view/line_layout.h"
#include "view/ole_client.h"
#include "view/pointer_feedback.h"

namespace {

// Line 0: "vor ", the object at column 4, " nach"; line 1 plain text.
std::string ObjectFile(int type) {
  return "file windows\nole obj storage=plain type=" + std::to_string(type) +
         " object=\"Noctil0001\" bounds=0,0,40,30\n"
         "data olestream \"Paint.Picture\" \"Inhalt\"\n"
         "document one\n  text \"vor \\x1F nach\\nzweite Zeile mit Text\"\n"
         "  entry line=0 col=0 oles=obj\n  entry col=4 ole=0\n";
}

class ObjectPressTest : public shelltest::ProgramSession {
 protected:
  void OpenObject(int type) {
    ASSERT_EQ(Start(MakeFile("objekt.qel", ObjectFile(type))), 1);
    w_ = CurrentDocWindow;
    ASSERT_TRUE(w_);
    ASSERT_TRUE(OleObjectTable[0]);
    SetFocus(w_);
    // The window is painted once, so that the object's place is known.
    InvalidateRect(w_, nullptr, TRUE);
    UpdateWindow(w_);
    session_.PumpUntilIdle();
    ASSERT_TRUE(ObjectDisplayRect(0, rect_));
    ASSERT_FALSE(IsRectEmpty(&rect_));
    boxes_.Clear();
  }
  POINT Middle() const { return POINT{(rect_.left + rect_.right) / 2, (rect_.top + rect_.bottom) / 2}; }
  POINT OnText() {
    HDC dc = GetDC(w_);
    POINT p{rect_.right + 60, GetLineTop(dc, 1) + 3};
    ReleaseDC(w_, dc);
    return p;
  }
  void MoveTo(POINT p) {
    session_.MouseMove(w_, p.x, p.y);
    session_.PumpUntilIdle();
  }
  void ClickAt(POINT p) {
    MoveTo(p);
    session_.Click(w_, p.x, p.y);
    session_.PumpUntilIdle();
  }
  // Presses the handle in the middle of the selected object's right edge;
  // the point pressed.
  POINT PressRightEdgeHandle() {
    const POINT edge{rect_.right, Middle().y};
    MoveTo(edge);
    session_.MouseDown(w_, edge.x, edge.y);
    session_.PumpUntilIdle();
    return edge;
  }
  COLORREF PixelAt(POINT p) { return support::HeadlessSession::ClientPixel(w_, p.x, p.y); }

  HWND w_;
  RECT rect_{};
};

TEST_F(ObjectPressTest, ThePointerMarksTheObjectWithinThreePixelsOfIt) {
  OpenObject(2);
  struct Case {
    POINT p;
    BYTE hover;
  } cases[] = {
      {Middle(), 1},
      {POINT{rect_.right + 2, Middle().y}, 1},
      {POINT{rect_.left - 3, Middle().y}, 1},
      {POINT{rect_.right + 30, Middle().y}, 0},
      {OnText(), 0},
  };
  for (const Case& c : cases) {
    MoveTo(c.p);
    EXPECT_EQ(HoverObject, c.hover) << c.p.x << "," << c.p.y;
    EXPECT_EQ(HoverPicture, 0);
  }
}

TEST_F(ObjectPressTest, APressSelectsTheObjectAndDrawsItsHandlesUntilTextIsPressed) {
  OpenObject(2);
  const RECT corner = HandleRect(rect_, 3);
  const POINT handleMiddle{(corner.left + corner.right) / 2, (corner.top + corner.bottom) / 2};
  const COLORREF before = PixelAt(handleMiddle);
  ClickAt(Middle());
  EXPECT_EQ(ObjectSelected, 1);
  EXPECT_EQ(SelectedObject, 0);
  EXPECT_EQ(PictureSelected, 0);
  EXPECT_EQ(MouseState, 0) << "the release ends the press";
  // The press put the caret at the object: line 0, by its column.
  EXPECT_EQ(CaretLine, 0);
  EXPECT_EQ(SelAnchorColumn, SelExtentColumn);
  EXPECT_NE(PixelAt(handleMiddle), before) << "the handles are drawn inverted";

  ClickAt(OnText());
  EXPECT_EQ(ObjectSelected, 0);
  EXPECT_EQ(CaretLine, 1);
  session_.PumpUntilIdle();
  EXPECT_EQ(PixelAt(handleMiddle), before) << "the handles are gone";
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ObjectPressTest, AHandleSizesTheObjectUntilTheRepaintShowsItAsStored) {
  OpenObject(2);
  ClickAt(Middle());
  ASSERT_EQ(ObjectSelected, 1);
  // The handle in the middle of the right edge moves that edge only.
  const POINT edge = PressRightEdgeHandle();
  EXPECT_EQ(ObjectHandleHit, 2);
  EXPECT_EQ(MouseState, 3);
  SendMessage(w_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge.x + 20, edge.y + 5));
  RECT sized{};
  ASSERT_TRUE(ObjectDisplayRect(0, sized));
  EXPECT_EQ(sized.right - rect_.right, 20);
  EXPECT_EQ(sized.left, rect_.left);
  EXPECT_EQ(sized.top, rect_.top);
  EXPECT_EQ(sized.bottom, rect_.bottom);
  session_.MouseUp(w_, edge.x + 20, edge.y + 5);
  session_.PumpUntilIdle();
  EXPECT_EQ(ObjectHandleHit, 0);
  EXPECT_EQ(ObjectSelected, 1);
  RECT after{};
  ASSERT_TRUE(ObjectDisplayRect(0, after));
  EXPECT_EQ(after.right, rect_.right);
  EXPECT_EQ(after.bottom, rect_.bottom);
}

TEST_F(ObjectPressTest, AHandlePressWhileAnotherStationEditsTheDocumentEndsAtOnce) {
  OpenObject(2);
  ClickAt(Middle());
  ASSERT_EQ(ObjectSelected, 1);
  DocumentBusyElsewhere = TRUE;
  const POINT edge = PressRightEdgeHandle();
  EXPECT_EQ(ObjectHandleHit, 0);
  EXPECT_EQ(MouseState, 0);
  SendMessage(w_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge.x + 20, edge.y));
  RECT unchanged{};
  ASSERT_TRUE(ObjectDisplayRect(0, unchanged));
  EXPECT_EQ(unchanged.right, rect_.right);
  session_.MouseUp(w_, edge.x, edge.y);
  session_.PumpUntilIdle();

  // A double click does nothing either while the other station edits.
  MoveTo(Middle());
  session_.DoubleClick(w_, Middle().x, Middle().y);
  session_.PumpUntilIdle();
  EXPECT_EQ(boxes_.Count(), 0u);
  DocumentBusyElsewhere = FALSE;
}

TEST_F(ObjectPressTest, ADoubleClickOnAStaticObjectWarns) {
  OpenObject(3);
  MoveTo(Middle());
  session_.DoubleClick(w_, Middle().x, Middle().y);
  session_.PumpUntilIdle();
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Warnung:  Statisches Objekt");
  EXPECT_EQ(ObjectSelected, 0);
  EXPECT_EQ(ObjectHandleHit, 0);
  EXPECT_TRUE(OleObjectTable[0]->object) << "the object stays";
}

TEST_F(ObjectPressTest, ADoubleClickActivatesAnEmbeddedObjectWhichFindsNoServer) {
  OpenObject(2);
  MoveTo(Middle());
  session_.DoubleClick(w_, Middle().x, Middle().y);
  session_.PumpUntilIdle();
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_EQ(ObjectSelected, 0);
  EXPECT_EQ(ObjectHandleHit, 0);
  EXPECT_TRUE(OleObjectTable[0]->object) << "the object keeps its presentation";
}

}  // namespace
