// Following hyperlinks and the frame commands that finish link jumps (see
// hyperlinks.h).
#include "view/hyperlinks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel_files.h"
#include "report/report_commands.h"
#include "search/search_engine.h"
#include "shell/command_table.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/open_document.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/doc_context.h"
#include "store/linestore.h"
#include "store/load_display.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "view/caret_context.h"
#include "view/doc_keyboard.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/line_layout.h"
#include "view/jump_history.h"
#include "view/pointer_feedback.h"
#include "view/view_commands.h"

namespace {

// Turns the link at the caret into an action. FollowHyperlink finds the link's index, copies its
// record, notes the present place in the jump history and lets ActOnLink choose by kind. Anchors,
// programs and URLs are dealt with at once; bookmarks, reports, jumps to other files and menu
// commands are posted to the frame, and HandleLinkCommand finishes the link commands among them
// after the caller has returned. The posted data lives in single static copies, so a second post
// replaces what the first one carried. Result-list jumps use the same posting, and LinkStatusText
// describes a link without following it.
constexpr UINT kStrGoTo = 25103;
constexpr UINT kStrRun = 25105;
constexpr UINT kStrReport = 25106;
constexpr UINT kStrMenu = 25107;
constexpr UINT kStrUrl = 25109;
constexpr UINT kStrMissingFile = 25110;
constexpr UINT kStrAskProgram = 25111;
constexpr UINT kStrAskUrl = 25112;
constexpr UINT kStrProductName = 8;
constexpr UINT kStrReady = 22838;
// The command line of an outside program holds at most this many
// characters.
constexpr std::size_t kMaxProgramCommandLine = 249;
// Messages removed by FlushInputMessages: keyboard and mouse.
constexpr UINT kFirstKeyMessage = WM_KEYDOWN;
constexpr UINT kLastKeyMessage = 0x108;
constexpr UINT kFirstMouseMessage = WM_MOUSEMOVE;
constexpr UINT kLastMouseMessage = 0x209;
// A queue never holds more; the flush cannot loop for ever.
constexpr int kFlushLimit = 100000;
constexpr char kUrlOpener[] = "xdg-open";

// What the posted commands carry: copies made before the post, so that a
// reload cannot free them under the command.
HyperlinkRecord gLinkInFlight{};
std::array<char, kLinkNameSize> gBookmarkInFlight{};
// The document number command 29878 shows.
DWORD gResultSourceNumber = 0;

std::string Text(UINT id, LPCSTR fallback) {
  char buffer[256] = {};
  LoadTextOr(id, buffer, sizeof buffer, fallback);
  return buffer;
}

std::string ProductCaption() {
  return Text(kStrProductName, "Noctil");
}

void ShowMissingFileBox() {
  MessageBox(
      FrameWindow,
      Text(kStrMissingFile, "Die Hypertext-Verknüpfung verweist auf eine nicht existierende Datei.")
          .c_str(),
      ProductCaption().c_str(), MB_OK);
}

bool FileExistsAt(LPCSTR path) {
  // Mode 0 asks whether the path exists, not whether the file can be read; a null or empty path
  // counts as missing.
  return path && *path && _access(path, 0) == 0;
}

// The window gets the focus and becomes the active document window.
void FocusDocWindow(HWND window) {
  if (!window || !IsWindow(window)) return;
  // SendMessage returns after the activation has been handled, so callers can check
  // CurrentDocWindow or DocFilePath straight after this function.
  if (MdiClient) SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(window.Value()), 0);
  SetFocus(window);
}

void SaveActiveContext() {
  if (CurrentDocWindow) DeactivateDocWindow(CurrentDocWindow);
}

// Shows the document whose first record is at `pos` in the current window.
void LoadDocumentAt(DWORD pos) {
  // LoadDocument takes no position, so the record must be set first; the old document's lines are
  // freed before the new ones are built.
  GoToRecord(pos);
  FreeAllLines();
  LoadDocument();
}

void RefreshAfterJump() {
  UpdateCaretContext(CaretLine, CaretColumn);
  InvalidateDocWindow(nullptr);
  if (CurrentDocWindow) UpdateLineScrollRange(CurrentDocWindow);
}

// Opens (or brings up) the file a link names; true when it is the active
// file afterwards.
bool OpenLinkedFile(LPCSTR linkPath) {
  char path[kDocFilePathSize] = {};
  if (!FindLinkedFile(linkPath, path, sizeof path)) {
    ShowMissingFileBox();
    return false;
  }
  // A file that already has a window is brought to the front instead of being opened a second
  // time.
  if (HWND shown = FindDocumentWindow(path)) {
    FocusDocWindow(shown);
  } else {
    OpenFileWithoutAsking(FrameWindow, path);
    // Whether the open succeeded is judged by looking for its window, not by a return value.
    if (HWND opened = FindDocumentWindow(path)) FocusDocWindow(opened);
  }
  // The last word is the active file's path, compared without regard to case. A failed open or an
  // activation that did not happen gives false, and the callers stop before they act on the wrong
  // file.
  return CurrentDocWindow && lstrcmpi(DocFilePath, path) == 0;
}

// Command 29873 in the active file.
void GoToBookmark(LPCSTR name) {
  // A local copy, because `name` can point into gBookmarkInFlight, which the next bookmark link
  // overwrites.
  char sought[kLinkNameSize] = {};
  lstrcpyn(sought, name, sizeof sought);
  const DWORD target = FindBookmarkTarget(sought);
  // 0 means that no such bookmark was found: the document stays as it is and only the display is
  // refreshed.
  if (target) {
    SetJumpLabel(Text(kStrGoTo, "Gehe zu ").c_str(), sought);
    lstrcpyn(PendingAnchorName.data(), sought, static_cast<int>(PendingAnchorName.size()));
    CanLeaveDocument();
    StopNetworkTimers();
    // A bookmark gives a record position but no document number, so the number is marked unknown
    // before the load and cleared after it.
    DocNumberKnown = 0;
    LoadDocumentAt(target);
    CurrentDocNumber = 0;
  }
  RefreshAfterJump();
}

// A program's file name and extension: what follows the last directory
// separator or drive colon.
LPCSTR FileNamePart(LPCSTR path) {
  LPCSTR name = path;
  // Each separator moves the start one further, so "C:\bin\tool.exe" gives "tool.exe", a bare name
  // is returned whole and a path ending in a separator gives an empty string. The result points
  // into `path` and lives as long as it does.
  for (LPCSTR p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// Kind 7: the program and its parameters come from the document, so the
// user is asked before it starts; it starts without a shell, so whatever
// the parameters hold reaches the program as text.
void RunLinkedProgram(const HyperlinkRecord& link, HWND owner) {
  SetJumpLabel(Text(kStrRun, "Ausführen ").c_str(), link.first.data());
  const std::string format = Text(kStrAskProgram, "%s\n%s");
  char question[800] = {};
  // For this kind `second` holds the program and `first` its parameters, so the question names the
  // program first; the format string must take two strings in that order.
  std::snprintf(question, sizeof question, format.c_str(), link.second.data(), link.first.data());
  // No is the default button, so a stray Enter does not start the program.
  if (MessageBox(owner, question, ProductCaption().c_str(),
                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  std::string line = std::string(link.second.data()) + " " + link.first.data();
  // The limit covers program, blank and parameters together: 60 + 1 + 200 characters make 261, and
  // the last 12 are dropped.
  if (line.size() > kMaxProgramCommandLine) line.resize(kMaxProgramCommandLine);
  WinExec(line.c_str(), SW_SHOW);
}

// A URL as one word of a command line: blanks and quotes are written in
// their percent form, which every browser reads as the same address.
std::string UrlArgument(LPCSTR url) {
  // The quotes around the whole keep it one argument, and a quote inside would end it early, hence
  // the percent form: a b"c becomes "a%20b%22c".
  std::string out = "\"";
  for (LPCSTR p = url; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Kind 8: with a browser opener on this system the user is asked and the
// address opened; otherwise (or when the user declines) the URL dialog
// shows the address to copy.
void ShowOrOpenUrl(const HyperlinkRecord& link, HWND owner) {
  SetJumpLabel(Text(kStrUrl, "HTML URL: ").c_str(), link.first.data());
  if (platform::ProgramOnPath(kUrlOpener)) {
    const std::string format = Text(kStrAskUrl, "%s");
    char question[600] = {};
    std::snprintf(question, sizeof question, format.c_str(), link.first.data());
    if (MessageBox(owner, question, ProductCaption().c_str(),
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
      const std::string line = std::string(kUrlOpener) + " " + UrlArgument(link.first.data());
      // WinExec reports failure with a value below 32; the code then falls through to the dialog,
      // so the user still gets the address.
      if (WinExec(line.c_str(), SW_SHOW) >= 32) return;
    }
  }
  ShowUrlDialog(owner, link.first.data());
}

void FollowMenuCommand(const HyperlinkRecord& link) {
  // The range test must come before the table is indexed; command 0 is refused as well.
  if (link.command < 1 || link.command >= kCommandCount) return;
  const CommandTableEntry& entry = CommandTable[link.command];
  // A link that names the follow-link command itself would set off its own following again, so it
  // is ignored along with unavailable commands.
  if (entry.available != 1 || entry.id == kCmdFollowLink) return;
  char text[kJumpLabelSize] = {};
  CommandMenuText(entry.id, text, sizeof text);
  SetJumpLabel(Text(kStrMenu, "Menü: ").c_str(), text);
  PostMessage(FrameWindow, WM_COMMAND, entry.id, 0);
}

void FollowAnchor(const HyperlinkRecord& link) {
  // The lines are not searched while DisplayLoadCounter is above 0; the link then has no effect.
  if (DisplayLoadCounter > 0) return;
  for (int line = 0; line <= LastLine; ++line) {
    LineBuffer* b = LockLine(line);
    if (!b) break;
    LPCSTR anchor = AnchorNameText(b->attributes.anchorName);
    const bool match = anchor && lstrcmpi(anchor, link.first.data()) == 0;
    // The comparison is finished before the unlock and `b` is not used after it, so a match and a
    // miss both leave the line unlocked.
    UnlockLineDiscard(line);
    if (!match) continue;
    SetJumpLabel(Text(kStrGoTo, "Gehe zu ").c_str(), link.first.data());
    // The first matching line becomes the top line and the caret goes to its start. The selection
    // is collapsed there too, and CaretLineLength is renewed because it must always belong to
    // CaretLine. Without a match nothing moves.
    CaretLine = TopLine = line;
    CaretColumn = 0;
    SelAnchorLine = SelExtentLine = line;
    SelAnchorColumn = SelExtentColumn = 0;
    CaretLineLength = GetLineLength(line);
    InvalidateDocWindow(nullptr);
    UpdateCaretContext(CaretLine, CaretColumn);
    return;
  }
}

void PostWithLink(WORD command, const HyperlinkRecord& link) {
  // PostMessage returns before the command is handled, when the caller's own copy is already gone;
  // the address sent must therefore be that of a static object.
  gLinkInFlight = link;
  PostMessage(FrameWindow, WM_COMMAND, command, reinterpret_cast<LPARAM>(&gLinkInFlight));
}

void ActOnLink(const HyperlinkRecord& link, HWND owner) {
  switch (link.kind) {
    case HyperlinkKind::Anchor:
      FollowAnchor(link);
      break;
    case HyperlinkKind::Bookmark:
      lstrcpyn(gBookmarkInFlight.data(), link.first.data(),
               static_cast<int>(gBookmarkInFlight.size()));
      PostMessage(FrameWindow, WM_COMMAND, kCmdGoToBookmark,
                  reinterpret_cast<LPARAM>(gBookmarkInFlight.data()));
      break;
    case HyperlinkKind::OtherFileBookmark:
      PostWithLink(kCmdOtherFileBookmark, link);
      break;
    case HyperlinkKind::Report:
      PostWithLink(kCmdReportHere, link);
      break;
    case HyperlinkKind::OtherFileReport:
      PostWithLink(kCmdOtherFileReport, link);
      break;
    case HyperlinkKind::MenuCommand:
      FollowMenuCommand(link);
      break;
    case HyperlinkKind::Program:
      RunLinkedProgram(link, owner);
      break;
    case HyperlinkKind::Url:
      ShowOrOpenUrl(link, owner);
      break;
  }
}

// The link record a posted command names: only the copy this file made.
const HyperlinkRecord* PostedLink(LPARAM lParam, HyperlinkKind kind) {
  // The address is compared before anything is read through it, so a command that arrives with
  // some other lParam is dropped. The kind is checked too: if a link of another kind has replaced
  // the copy since the post, the earlier command finds the wrong kind and does nothing.
  if (reinterpret_cast<const HyperlinkRecord*>(lParam) != &gLinkInFlight) return nullptr;
  return gLinkInFlight.kind == kind ? &gLinkInFlight : nullptr;
}

}  // namespace

// Returns the index of the link at the caret, or 0 for none or for a line that cannot be opened.
// This is more than a query: with a picture or object selected it moves CaretColumn just behind
// that item's run, so a run at column 7 puts the caret at 8.
BYTE GetLinkAtCaret() {
  LineBuffer* b = LockLine(CaretLine);
  if (!b) return 0;
  const int runs = std::min<int>(b->runCount, kMaxRuns);
  for (int r = 0; r < runs; ++r) {
    const FormatRun& run = b->runs[r];
    const bool object = ObjectSelected && run.code == static_cast<BYTE>(FormatCode::OleObject) &&
                        run.value == SelectedObject;
    const bool picture = PictureSelected && run.code == static_cast<BYTE>(FormatCode::Picture) &&
                         run.value == SelectedPicture;
    if (object || picture) {
      CaretColumn = static_cast<BYTE>(std::min<int>(run.column + 1, 255));
      break;
    }
  }
  int column = CaretColumn;
  // In a selection made backwards the caret stands at its left end, so the right end is looked up
  // instead: anchor 12, extent 5 and caret 5 look at column 12.
  if (SelAnchorColumn > SelExtentColumn && CaretColumn == SelExtentColumn) column = SelAnchorColumn;
  const BYTE link = LinkIndexAt(b, column);
  UnlockLineDiscard(CaretLine);
  return link;
}

// Returns 1 when the caret was on a link and the document could be left, even if the table holds
// no record for it; 0 tells the caller that no link was followed. Up to the test of the index
// nothing is changed, so a press beside a link leaves caret and selection alone.
int FollowHyperlink(HWND owner) {
  LineBuffer* b = LockLine(CaretLine);
  if (!b) return 0;
  // Steps over one placeholder character: with one at column 4, column 4 becomes 5. A selected
  // picture or object takes a second step if another placeholder follows.
  auto pastPlaceholder = [&](int column) {
    return column < b->textLength && b->text[column] == kPlaceholderChar ? column + 1 : column;
  };
  int column = pastPlaceholder(CaretColumn);
  // A selected picture or object ends only when a link is followed, so
  // that a press that selects one keeps it selected.
  const bool objectSelected = ObjectSelected || PictureSelected;
  if (objectSelected) column = pastPlaceholder(column);
  const BYTE index = LinkIndexAt(b, column);
  UnlockLineDiscard(CaretLine);
  if (index == 0) return 0;
  if (objectSelected && CurrentDocWindow) DeselectObjectsOf(CurrentDocWindow);
  CaretColumn = static_cast<BYTE>(column);
  ReleaseCapture();
  if (!CanLeaveDocument()) return 0;
  const HyperlinkRecord* record = HyperlinkTable[index];
  if (!record) return 1;
  // The record may go with a reload the follower starts: act on a copy.
  const HyperlinkRecord link = *record;
  // Pushed before the action, while caret and document are still those of the place being left.
  PushJumpHistory();
  ActOnLink(link, owner);
  FlushInputMessages();
  return 1;
}

void FlushInputMessages() {
  MSG msg;
  // Keyboard and mouse are removed in two ranges because WM_COMMAND lies between them; one wide
  // range would also take the link command that was just posted.
  for (int n = 0;
       n < kFlushLimit && PeekMessage(&msg, HWND(), kFirstKeyMessage, kLastKeyMessage, PM_REMOVE);
       ++n) {
  }
  for (int n = 0; n < kFlushLimit &&
                  PeekMessage(&msg, HWND(), kFirstMouseMessage, kLastMouseMessage, PM_REMOVE);
       ++n) {
  }
}

int JumpToResultSource(HWND hwnd) {
  if (!hwnd || hwnd != ResultsWindow || !IsWindow(ResultsWindow)) return 0;
  if (!ResultsSourceWindow || !IsWindow(ResultsSourceWindow)) return 0;
  DWORD sourcePos = 0, sourceNumber = 0;
  // The source is read before the focus moves, because CaretLine and the lines belong to the
  // active document, which the activation changes.
  if (LineBuffer* b = LockLine(CaretLine)) {
    sourcePos = b->sourcePos;
    sourceNumber = b->sourceNumber;
    UnlockLineDiscard(CaretLine);
  }
  FocusDocWindow(ResultsSourceWindow);
  if (CurrentDocWindow != ResultsSourceWindow) return 0;
  // A line without a source position still brings the source window up and counts as handled; no
  // document is loaded.
  if (sourcePos != 0) {
    if (!CanLeaveDocument()) return 0;
    // The message has room for the position only, so the document number waits here until the
    // command is handled.
    gResultSourceNumber = sourceNumber;
    PostMessage(FrameWindow, WM_COMMAND, kCmdShowDocumentAt, static_cast<LPARAM>(sourcePos));
  }
  return 1;
}

void CommandMenuText(WORD commandId, LPSTR out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  HMENU menu = FrameWindow ? GetMenu(FrameWindow) : HMENU();
  if (!menu) return;
  char text[kJumpLabelSize] = {};
  if (GetMenuString(menu, commandId, text, sizeof text, MF_BYCOMMAND) <= 0) return;
  // "&Open\tCtrl+O" becomes "Open": the first ampersand is closed up, then the text is cut at the
  // tab. The length counted from the ampersand equals the rest plus its terminating zero, so the
  // moved text stays terminated.
  if (char* amp = std::strchr(text, '&')) std::memmove(amp, amp + 1, std::strlen(amp));
  if (char* tab = std::strchr(text, '\t')) *tab = 0;
  lstrcpyn(out, text, size);
}

// Writes the status line text for a link; false, with `out` emptied, when the index has no record.
// Setting 0 shows the ready text whatever the link is, 1 shortens a program to its file name, and
// 2 adds the file to links into other files. Text longer than `size` is cut.
bool LinkStatusText(BYTE index, int setting, LPSTR out, int size) {
  if (!out || size <= 0) return false;
  out[0] = 0;
  const HyperlinkRecord* link = HyperlinkTable[index];
  if (!link) return false;
  if (setting == 0) {
    LoadTextOr(kStrReady, out, size, "Fertig...");
    return true;
  }
  std::string text;
  const std::string file = setting == 2 ? link->second.data() : "";
  switch (link->kind) {
    case HyperlinkKind::Anchor:
    case HyperlinkKind::Bookmark:
      text = Text(kStrGoTo, "Gehe zu ") + link->first.data();
      break;
    case HyperlinkKind::OtherFileBookmark:
      text = Text(kStrGoTo, "Gehe zu ") + file + link->first.data();
      break;
    case HyperlinkKind::Report:
      text = Text(kStrRun, "Ausführen ") + link->first.data() + Text(kStrReport, " Report");
      break;
    case HyperlinkKind::OtherFileReport:
      text = Text(kStrRun, "Ausführen ") + file + link->first.data() + Text(kStrReport, " Report");
      break;
    case HyperlinkKind::MenuCommand: {
      char menuText[kJumpLabelSize] = {};
      // The command number comes from the link record, so it is checked before it indexes the
      // table; outside the range the menu text stays empty.
      if (link->command < kCommandCount)
        CommandMenuText(CommandTable[link->command].id, menuText, sizeof menuText);
      text = Text(kStrMenu, "Menü: ") + menuText;
      break;
    }
    case HyperlinkKind::Program: {
      LPCSTR program = setting == 1 ? FileNamePart(link->second.data()) : link->second.data();
      text = Text(kStrRun, "Ausführen ") + program + " " + link->first.data();
      break;
    }
    case HyperlinkKind::Url:
      text = Text(kStrUrl, "HTML URL: ") + link->first.data();
      break;
  }
  lstrcpyn(out, text.c_str(), size);
  return true;
}

bool FindLinkedFile(LPCSTR linkPath, LPSTR out, int size) {
  if (!linkPath || !*linkPath || !out || size <= 0) return false;
  // The path as the link gives it wins; the active file's directory is tried only when nothing
  // exists there.
  if (FileExistsAt(linkPath)) {
    lstrcpyn(out, linkPath, size);
    return true;
  }
  // The link's file name and extension beside the active file.
  std::string beside = DocFilePath;
  std::size_t cut = beside.find_last_of("\\/:");
  // The separator is kept: with "C:\books\main.dat" active, a link to "D:\old\law.dat" is sought
  // as "C:\books\law.dat". Without a separator the directory part is empty and the bare name is
  // tried.
  beside = cut == std::string::npos ? std::string() : beside.substr(0, cut + 1);
  beside += FileNamePart(linkPath);
  if (!FileExistsAt(beside.c_str())) return false;
  lstrcpyn(out, beside.c_str(), size);
  return true;
}

void HandleLinkCommand(HWND, WPARAM id, LPARAM lParam) {
  if (!FrameWindow) return;
  switch (id) {
    case kCmdGoToBookmark:
      if (reinterpret_cast<LPCSTR>(lParam) != gBookmarkInFlight.data() || !CurrentDocWindow) return;
      GoToBookmark(gBookmarkInFlight.data());
      return;
    case kCmdOtherFileBookmark: {
      const HyperlinkRecord* link = PostedLink(lParam, HyperlinkKind::OtherFileBookmark);
      if (!link || !CurrentDocWindow) return;
      // Taken out of the shared copy before the file is opened, since another link followed
      // meanwhile would overwrite it.
      char name[kLinkNameSize] = {};
      lstrcpyn(name, link->first.data(), sizeof name);
      SaveActiveContext();
      // Going on after a failed open would look for the bookmark in the file the link came from.
      if (!OpenLinkedFile(link->second.data())) return;
      FlushInputMessages();
      // The second call acts on the window just brought up, the first on the one that was left.
      SaveActiveContext();
      GoToBookmark(name);
      return;
    }
    case kCmdReportHere: {
      const HyperlinkRecord* link = PostedLink(lParam, HyperlinkKind::Report);
      if (!link || !CurrentDocWindow) return;
      SetJumpLabel(Text(kStrRun, "Ausführen ").c_str(), link->first.data());
      ReportLinkCommand(FrameWindow, link->first.data());
      return;
    }
    case kCmdOtherFileReport: {
      const HyperlinkRecord* link = PostedLink(lParam, HyperlinkKind::OtherFileReport);
      if (!link || !CurrentDocWindow) return;
      SetJumpLabel(Text(kStrRun, "Ausführen ").c_str(), link->first.data());
      // Both strings are needed across the opening of the file, so the whole record is copied
      // first.
      const HyperlinkRecord copy = *link;
      SaveActiveContext();
      if (!OpenLinkedFile(copy.second.data())) return;
      FlushInputMessages();
      SaveActiveContext();
      // The report is run in the file just brought up.
      ReportLinkCommand(FrameWindow, copy.first.data());
      return;
    }
    case kCmdRunReportByName:
      // lParam is used as a string only after this check has recognised it as a posted report
      // name.
      if (!IsPostedReportName(lParam) || !CurrentDocWindow) return;
      RunNamedReport(FrameWindow, reinterpret_cast<LPCSTR>(lParam));
      return;
    case kCmdShowDocumentAt:
      if (!CurrentDocWindow) return;
      FlushInputMessages();
      StopNetworkTimers();
      GoToRecord(static_cast<DWORD>(lParam));
      // JumpToResultSource left the number here when it posted the position in lParam; unlike a
      // bookmark jump, this one knows its document number.
      CurrentDocNumber = gResultSourceNumber;
      FreeAllLines();
      LoadDocument();
      RefreshEditMode();
      RefreshAfterJump();
      return;
    case kCmdFocusWindow: {
      HWND window(static_cast<WORD>(LOWORD(lParam)));
      // The window may have been closed between the post and now, so the handle is tested again.
      if (window && IsWindow(window)) SetFocus(window);
      return;
    }
    default:
      return;
  }
}
