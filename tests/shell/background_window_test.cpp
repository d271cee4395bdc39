// Messages that reach a document window in the background: a close, the
// pointer passing over it and a file dropped on it each work on that
// window's own document, and the front window keeps its own. Also the
// results window's registration as a client document of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel_paths.h"
#include "ole1.h"
#include "search/search_engine.h"
#include "shell/command_table.h"
#include "shell/open_document.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "shell_program_support.h"
#include "store/doc_context.h"
#include "store/docfile.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "view/docwindow.h"
#include "view/ole_client.h"

namespace {

// Line 1 holds an anchor link from column 4 to 11.
constexpr char kLinkFile[] = R"(file windows
link anker kind=1 first="Kapitel 2"
document
  text "Nur Text hier\nvor Verweis nach"
  entry line=1 col=4 link=anker
  entry col=11 linkend
)";
constexpr char kPlainFile[] = R"(file windows
document
  text "Datei ohne Verweis\nzweite Zeile ohne alles"
)";

// The globals such as DocFilePath, DocFileHandle and CaretLine describe one document at a time,
// the front one. A message to a background window must work on that window's own document and
// leave the globals as they were, which ExpectFront checks.
class BackgroundWindowTest : public shelltest::ProgramSession {
 protected:
  // Returns whichever window is current after the pump, which alone does not prove that a new one
  // opened. Callers therefore compare the result with the window they had before.
  HWND Open(const std::string& path) {
    OpenDocumentByPath(FrameWindow, path.c_str());
    session_.PumpUntilIdle();
    return CurrentDocWindow;
  }
  // Checks that the globals hold the front window's document as it was.
  void ExpectFront(HWND front, const std::string& path, HFILE file, const std::string& line0) {
    EXPECT_EQ(CurrentDocWindow, front);
    EXPECT_EQ(std::string(DocFilePath), path);
    EXPECT_EQ(DocFileHandle, file);
    EXPECT_EQ(LineText(0), line0);
  }
};

// Each count is taken with no document open, then compared with one window left and with none
// left.
TEST_F(BackgroundWindowTest, ClosingABackgroundWindowClosesItsOwnDocumentAndLeaksNothing) {
  const std::string a = MakeFile("a.qel", shelltest::kTwoDocuments);
  const std::string b = MakeFile("b.qel", kPlainFile);
  const std::string c = MakeFile("c.qel", kLinkFile);
  ASSERT_EQ(Start(), 1);
  // A first window made and closed, so that what the program makes once
  // is not counted.
  ASSERT_TRUE(Open(c));
  SendMessage(CurrentDocWindow, WM_CLOSE, 0, 0);
  session_.PumpUntilIdle();
  ASSERT_FALSE(CurrentDocWindow);
  // Baselines with no document window open. With only the second window left, files and client
  // documents must stand at baseline + 1; after the last close all three must be back at the
  // baseline.
  const std::size_t blocks = platform::testing::GlobalBlockCount();
  const int files = platform::testing::OpenFileCount();
  const int clientDocs = platform::ole::testing::LiveClientDocCount();

  HWND windowA = Open(a);
  HWND windowB = Open(b);
  ASSERT_TRUE(windowA && windowB);
  ASSERT_NE(windowA, windowB);
  // Read while windowB is in front, because DocFileHandle follows the front window.
  const HFILE fileB = DocFileHandle;
  // Values other than 0, so that a caret reset or replaced while windowA closes would show in the
  // checks below.
  CaretLine = 1;
  CaretColumn = 5;

  // SendMessage runs the whole close before it returns, while windowB stays in front.
  EXPECT_EQ(SendMessage(windowA, WM_CLOSE, 0, 0), 1);
  session_.PumpUntilIdle();
  EXPECT_FALSE(IsWindow(windowA));
  ASSERT_TRUE(IsWindow(windowB));
  ExpectFront(windowB, b, fileB, "Datei ohne Verweis");
  EXPECT_EQ(LineText(1), "zweite Zeile ohne alles");
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(CaretColumn, 5);
  EXPECT_EQ(platform::testing::OpenFileCount(), files + 1);
  EXPECT_EQ(platform::ole::testing::LiveClientDocCount(), clientDocs + 1);
  EXPECT_EQ(DocWindows().size(), 1u);
  // The frame keeps the document menu as long as one document window is left.
  EXPECT_EQ(GetMenu(FrameWindow), DocumentMenu);

  // The front window's file is still open, and the window closes
  // cleanly: after it every block the two windows made is free again.
  EXPECT_GT(_llseek(DocFileHandle, 0, 2), 0);
  EXPECT_EQ(SendMessage(windowB, WM_CLOSE, 0, 0), 1);
  session_.PumpUntilIdle();
  EXPECT_FALSE(CurrentDocWindow);
  EXPECT_EQ(platform::testing::OpenFileCount(), files);
  EXPECT_EQ(platform::ole::testing::LiveClientDocCount(), clientDocs);
  EXPECT_EQ(platform::testing::GlobalBlockCount(), blocks);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(BackgroundWindowTest, ThePointerOverABackgroundWindowShowsThatWindowsLink) {
  const std::string withLink = MakeFile("verweis.qel", kLinkFile);
  const std::string plain = MakeFile("ohne.qel", kPlainFile);
  ASSERT_EQ(Start(), 1);
  HWND linked = Open(withLink);
  ASSERT_TRUE(linked);
  // Column 6 lies inside the link's range from 4 to 11. The point is taken while this window is in
  // front, and the same coordinates are later sent to both windows.
  const POINT overLink = ColumnPoint(linked, 1, 6);
  HWND front = Open(plain);
  ASSERT_NE(front, linked);
  const HFILE frontFile = DocFileHandle;
  const int saved = gSettings.hypertextStatusbar;
  // Turned on for this test and put back after the loop. The loop holds only EXPECT checks, so a
  // failure in it does not skip the restore.
  gSettings.hypertextStatusbar = 1;

  struct Case {
    HWND window;
    const char* status;
  } cases[] = {
      {linked, "Gehe zu Kapitel 2"},  // the background window's own link
      {front, "Fertig..."},           // the front window has none there
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the text left by the previous one cannot satisfy the check.
    SetStatusMessage("");
    SendMessage(c.window, WM_MOUSEMOVE, 0, MAKELPARAM(overLink.x, overLink.y));
    EXPECT_STREQ(StatusMessage, c.status);
    ExpectFront(front, plain, frontFile, "Datei ohne Verweis");
  }
  gSettings.hypertextStatusbar = saved;
}

TEST_F(BackgroundWindowTest, AFileDroppedOnABackgroundWindowGoesIntoThatWindowsDocument) {
  const std::string a = MakeFile("a.qel", kPlainFile);
  const std::string b = MakeFile("b.qel", shelltest::kTwoDocuments);
  const std::string dropped = workDir_ + "/brief.txt";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is dropped.
  std::ofstream(dropped) << "Lieber Leser";
  ASSERT_EQ(Start(), 1);
  HWND background = Open(a);
  HWND front = Open(b);
  ASSERT_NE(front, background);
  const HFILE frontFile = DocFileHandle;

  // This only queues the drop; the window handles it during the pump that follows.
  ASSERT_TRUE(platform::PostDroppedFiles(background, {dropped}, POINT{1, 2}));
  session_.PumpUntilIdle();
  EXPECT_EQ(boxes_.Count(), 0u);
  ExpectFront(front, b, frontFile, "Erstes Dokument");
  // The table may hold null slots, so the used ones are counted instead of testing its size. With
  // the other window in front, none may be in use.
  EXPECT_EQ(std::count_if(OleObjectTable.begin(), OleObjectTable.end(),
                          [](OleClientObject* r) { return r != nullptr; }),
            0);

  // Bringing the background window to the front makes the globals show its document, which is how
  // the dropped object becomes visible to the test.
  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(background.Value()), 0);
  session_.PumpUntilIdle();
  ASSERT_EQ(CurrentDocWindow, background);
  ASSERT_TRUE(OleObjectTable[0]);
  EXPECT_EQ(OleObjectTable[0]->clientDocument, static_cast<LHCLIENTDOC>(OleClientDocument));
  // The object takes one character, 0x1F, ahead of the old text. The literal is split because D is
  // a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(LineText(0), "\x1F" "Datei ohne Verweis");
}

class ResultsClientDocumentTest : public shelltest::ProgramSession {};

// Both documents contain NAME[ and neither contains FEHLT[, which gives one query with hits and
// one without.
constexpr char kFieldFile[] = R"(file windows
document
  text "NAME[ Schmidt"
document
  text "NAME[ Meier"
)";

// Opens a results window by a query, then closes it from the background and checks what is revoked
// and what stays.
TEST_F(ResultsClientDocumentTest, AResultsWindowIsAClientDocumentUntilItCloses) {
  ASSERT_EQ(Start(MakeFile("felder.qel", kFieldFile)), 1);
  HWND source = CurrentDocWindow;
  const LONG sourceDocument = OleClientDocument;
  // Already includes the source window's registration, so the results window must bring the count
  // to before + 1.
  const int before = platform::ole::testing::LiveClientDocCount();
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "NAME[");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  ASSERT_EQ(CurrentDocWindow, ResultsWindow);
  HWND results = ResultsWindow;
  // Copied, because DocFilePath changes when the source window comes back to the front and the
  // path is still needed to see the file deleted.
  const std::string tempPath = DocFilePath;
  const std::string tempFile = platform::NativePath(tempPath);
  ASSERT_TRUE(std::filesystem::exists(tempFile)) << tempFile;
  ASSERT_NE(OleClientDocument, 0);
  EXPECT_NE(OleClientDocument, sourceDocument);
  EXPECT_EQ(platform::ole::testing::LiveClientDocCount(), before + 1);
  EXPECT_EQ(platform::ole::testing::ClientDocName(OleClientDocument), "Noctil|" + tempPath);
  // Kept for the same reason: after the close the id is looked up again, and a revoked one yields
  // an empty name.
  const LONG resultsDocument = OleClientDocument;

  // Closed from the background, it revokes its own registration and
  // deletes its own file; the source window keeps both of its own.
  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(source.Value()), 0);
  session_.PumpUntilIdle();
  ASSERT_EQ(CurrentDocWindow, source);
  EXPECT_EQ(OleClientDocument, sourceDocument);
  EXPECT_EQ(SendMessage(results, WM_CLOSE, 0, 0), 1);
  session_.PumpUntilIdle();
  EXPECT_FALSE(IsWindow(results));
  EXPECT_FALSE(std::filesystem::exists(tempFile));
  EXPECT_EQ(platform::ole::testing::ClientDocName(resultsDocument), "");
  EXPECT_NE(platform::ole::testing::ClientDocName(sourceDocument), "");
  EXPECT_EQ(OleClientDocument, sourceDocument);
  EXPECT_EQ(platform::ole::testing::LiveClientDocCount(), before);
  EXPECT_GT(DocFileHandle, 0);
}

// A query without hits must leave only the source window, and the number of client documents must
// be the same as before the query.
TEST_F(ResultsClientDocumentTest, AResultsWindowThatStaysEmptyRevokesItsRegistration) {
  ASSERT_EQ(Start(MakeFile("felder.qel", kFieldFile)), 1);
  const int before = platform::ole::testing::LiveClientDocCount();
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "FEHLT[");
  RunQuery();
  session_.PumpUntilIdle();
  EXPECT_EQ(DocWindows().size(), 1u);
  EXPECT_EQ(platform::ole::testing::LiveClientDocCount(), before);
}

}  // namespace
