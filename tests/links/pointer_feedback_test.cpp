// The pointer over a document window: the cursor and the status text over
// the margin, link text, pictures and plain text, and the selection and
// sizing of a picture by its handles; the handle geometry and the sizing
// rules as tables.
#include <gtest/gtest.h>

#include <string>

#include "shell/command_table.h"
#include "shell/open_document.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "shell/statusline.h"
#include "store/stored_objects.h"
#include "view/doc_mouse.h"
#include "view/docwindow.h"
#include "view/hyperlinks.h"
#include "view/line_layout.h"
#include "view/pointer_feedback.h"

namespace {

std::string CursorNow() { return platform::testing::CursorName(platform::testing::CurrentCursor()); }

// Line 0 plain, line 1 an anchor link from column 4, line 2 a program
// link, line 3 a menu-command link (index given), line 4 a picture.
std::string PointerFile(int menuIndex) {
  return "file windows\n"
         "set leftMargin 16\n"
         "link anker kind=1 first=\"Kapitel 2\"\n"
         "link prog kind=7 first=\"-n datei.txt\" second=\"C:\\\\PROGRAMME\\\\EDITOR.EXE\"\n"
         "link befehl kind=6 command=" +
         std::to_string(menuIndex) +
         "\n"
         "picture foto kind=5 width=24 height=16 dispwidth=36 dispheight=24\n"
         "data bmp 24 16\n"
         "document\n"
         "  text \"Nur Text hier\\nvor Verweis nach\\nProgramm starten\\nMenue oeffnen\\nBild \\x1F Ende\"\n"
         "  entry line=0 col=0 left=16 pictures=foto\n"
         "  entry line=1 col=4 link=anker\n"
         "  entry col=11 linkend\n"
         "  entry line=2 col=0 link=prog\n"
         "  entry line=3 col=0 link=befehl\n"
         "  entry line=4 col=0 linkend\n"
         "  entry col=5 picture=0\n";
}

class PointerTest : public shelltest::ProgramSession {
 protected:
  void OpenPointerFile() {
    ASSERT_EQ(Start(), 1);
    const int open = FindCommandIndex(1200);
    ASSERT_GT(open, 0);
    const std::string path = MakeFile("zeiger.qel", PointerFile(open));
    OpenDocumentByPath(FrameWindow, path.c_str());
    session_.PumpUntilIdle();
    ASSERT_TRUE(CurrentDocWindow);
    w_ = CurrentDocWindow;
    SetFocus(w_);
    session_.PumpUntilIdle();
  }
  // The client point over the middle of `column` on `line`.
  POINT At(int line, int column) { return ColumnPoint(w_, line, column); }
  void MoveTo(POINT p) {
    session_.MouseMove(w_, p.x, p.y);
    session_.PumpUntilIdle();
  }
  RECT PictureRect() {
    RECT r{};
    EXPECT_TRUE(PictureDisplayRect(0, r));
    return r;
  }
  HWND w_;
};

TEST_F(PointerTest, TheCursorFollowsWhatLiesUnderThePointer) {
  OpenPointerFile();
  MoveTo(At(0, 2));
  EXPECT_EQ(CursorNow(), "IDC_IBEAM");
  EXPECT_EQ(MarginHover, 0);
  MoveTo(POINT{1, At(0, 0).y});
  EXPECT_EQ(CursorNow(), "REV_CUR");
  EXPECT_EQ(MarginHover, 1);
  MoveTo(At(1, 6));
  EXPECT_EQ(CursorNow(), "HAND_CUR");
  EXPECT_EQ(MarginHover, 0);
  // The link's start column is not inside it: the pointer over its left
  // half hits that column.
  MoveTo(At(1, 2));
  EXPECT_EQ(CursorNow(), "IDC_IBEAM");
  const RECT r = PictureRect();
  MoveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  EXPECT_EQ(CursorNow(), "IDC_ARROW");
  EXPECT_EQ(HoverPicture, 1);
  // Within three pixels outside the picture still counts.
  MoveTo(POINT{r.right + 2, (r.top + r.bottom) / 2});
  EXPECT_EQ(HoverPicture, 1);
  MoveTo(POINT{r.right + 40, (r.top + r.bottom) / 2});
  EXPECT_EQ(HoverPicture, 0);
}

TEST_F(PointerTest, TheStatusLineSaysWhereALinkLeadsAsTheSettingAsks) {
  OpenPointerFile();
  struct Case {
    int setting;
    int line;
    int column;
    const char* text;
  } cases[] = {
      {1, 1, 6, "Gehe zu Kapitel 2"},
      {0, 1, 6, "Fertig..."},
      {1, 2, 3, "Ausf\xfchren EDITOR.EXE -n datei.txt"},
      {2, 2, 3, "Ausf\xfchren C:\\PROGRAMME\\EDITOR.EXE -n datei.txt"},
      {1, 3, 3, "Men\xfc: \xd6" "ffnen..."},
  };
  const int saved = gSettings.hypertextStatusbar;
  for (const Case& c : cases) {
    gSettings.hypertextStatusbar = c.setting;
    SetStatusMessage("");
    MoveTo(At(0, 1));
    MoveTo(At(c.line, c.column));
    EXPECT_STREQ(StatusMessage, c.text) << c.setting << " " << c.line;
  }
  gSettings.hypertextStatusbar = saved;
}

TEST_F(PointerTest, APressSelectsThePictureAndItsHandlesSizeItUntilTheRepaint) {
  OpenPointerFile();
  const RECT r = PictureRect();
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  MoveTo(middle);
  session_.Click(w_, middle.x, middle.y);
  session_.PumpUntilIdle();
  EXPECT_EQ(PictureSelected, 1);
  EXPECT_EQ(SelectedPicture, 0);
  // Over the bottom right handle of the selected picture: its cursor.
  const POINT corner{r.right, r.bottom};
  MoveTo(corner);
  EXPECT_EQ(CursorNow(), "PIC_V_H");
  MoveTo(POINT{r.right, (r.top + r.bottom) / 2});
  EXPECT_EQ(CursorNow(), "PIC_H");
  MoveTo(corner);
  session_.MouseDown(w_, corner.x, corner.y);
  session_.PumpUntilIdle();
  EXPECT_EQ(PictureHandleHit, 3);
  session_.MouseMove(w_, corner.x + 20, corner.y + 5);
  session_.PumpUntilIdle();
  // Without Ctrl the corner keeps to the diagonal: the smaller amount.
  RECT sized{};
  ASSERT_TRUE(PictureDisplayRect(0, sized));
  EXPECT_EQ(sized.right - r.right, 5);
  EXPECT_EQ(sized.bottom - r.bottom, 5);
  session_.MouseUp(w_, corner.x + 20, corner.y + 5);
  session_.PumpUntilIdle();
  EXPECT_EQ(PictureHandleHit, 0);
  // The repaint draws the picture at its stored size again.
  RECT after{};
  ASSERT_TRUE(PictureDisplayRect(0, after));
  EXPECT_EQ(after.right, r.right);
  EXPECT_EQ(after.bottom, r.bottom);
  EXPECT_EQ(PictureSelected, 1);
  // A press on text deselects it.
  const POINT text = At(0, 2);
  MoveTo(text);
  session_.Click(w_, text.x, text.y);
  session_.PumpUntilIdle();
  EXPECT_EQ(PictureSelected, 0);
}

TEST(PictureHandles, SquaresSitOnTheCornersAndSideMiddlesClockwiseFromTopRight) {
  const RECT r{10, 20, 31, 41};
  struct Case {
    int handle;
    POINT centre;
  } cases[] = {{1, {31, 20}}, {2, {31, 30}}, {3, {31, 41}}, {4, {20, 41}},
               {5, {10, 41}}, {6, {10, 30}}, {7, {10, 20}}, {8, {20, 20}}};
  for (const Case& c : cases) {
    const RECT h = HandleRect(r, c.handle);
    EXPECT_EQ(h.left, c.centre.x - 3) << c.handle;
    EXPECT_EQ(h.top, c.centre.y - 3) << c.handle;
    EXPECT_EQ(h.right - h.left, kHandleSize);
    EXPECT_EQ(h.bottom - h.top, kHandleSize);
    EXPECT_EQ(HandleAtPoint(r, c.centre), c.handle);
  }
  EXPECT_EQ(HandleAtPoint(r, POINT{20, 30}), 0);
  EXPECT_STREQ(HandleCursorName(1), "PIC_V_H");
  EXPECT_STREQ(HandleCursorName(2), "PIC_H");
  EXPECT_STREQ(HandleCursorName(8), "PIC_V");
}

TEST(PictureHandles, OverlappingSquaresGoToTheHandleTestedLast) {
  // A rectangle 4 pixels wide: the squares of each side overlap.
  const RECT r{0, 0, 4, 40};
  EXPECT_EQ(HandleAtPoint(r, POINT{2, 0}), 8);
  EXPECT_EQ(HandleAtPoint(r, POINT{2, 40}), 4);
  EXPECT_EQ(HandleAtPoint(r, POINT{2, 20}), 2);
}

TEST(PictureHandles, SizingMovesTheGrabbedEdgesAndKeepsSixPixels) {
  const RECT r{100, 100, 200, 160};
  struct Case {
    int handle;
    POINT p;
    bool ctrl;
    RECT expected;
  } cases[] = {
      {2, {250, 0}, false, {100, 100, 250, 160}},
      {2, {50, 0}, false, {100, 100, 106, 160}},
      {4, {0, 90}, false, {100, 100, 200, 106}},
      {6, {300, 0}, false, {194, 100, 200, 160}},
      {8, {0, 120}, false, {100, 120, 200, 160}},
      {3, {220, 200}, true, {100, 100, 220, 200}},
      {7, {90, 95}, true, {90, 95, 200, 160}},
      // Without Ctrl a corner moves both edges by one amount.
      {3, {220, 170}, false, {100, 100, 210, 170}},
      // Growing, the larger amount wins.
      {3, {205, 190}, false, {100, 100, 230, 190}},
      {3, {200, 160}, false, {100, 100, 200, 160}},
      {7, {90, 80}, false, {80, 80, 200, 160}},
      {1, {230, 90}, false, {100, 90, 210, 160}},
      {5, {95, 190}, false, {70, 100, 200, 190}},
      // A change that would leave less than six pixels is not made.
      {3, {100, 100}, false, {100, 100, 200, 160}},
  };
  for (const Case& c : cases) {
    const RECT got = SizeByHandle(r, c.handle, c.p, c.ctrl);
    EXPECT_EQ(got.left, c.expected.left) << c.handle << " " << c.p.x << "," << c.p.y;
    EXPECT_EQ(got.top, c.expected.top) << c.handle << " " << c.p.x << "," << c.p.y;
    EXPECT_EQ(got.right, c.expected.right) << c.handle << " " << c.p.x << "," << c.p.y;
    EXPECT_EQ(got.bottom, c.expected.bottom) << c.handle << " " << c.p.x << "," << c.p.y;
  }
}

}  // namespace
