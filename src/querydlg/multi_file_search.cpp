// The search over several files: the file list ALLFILES, kept in
// "Noctil.ini" of the Windows directory, the combined query run in the
// first file of the list that exists, and the step to the next file when
// the frame gets command 32123. A window the search opened for a file is
// closed when it moves on; a window that was open before is never closed.
// Files are opened read-only (as every document file is), through the path
// function, so that the upper-cased paths of the list find their files.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "querydlg/combined_query.h"
#include "querydlg/query_common.h"
#include "querydlg/query_dialogs.h"
#include "querydlg/search_list.h"
#include "report/export_command.h"
#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/open_document.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "store/doc_context.h"
#include "store/docfile.h"
#include "store/record_cache.h"
#include "view/caret_context.h"
#include "view/docwindow.h"

namespace {

constexpr char kListFile[] = "Noctil.ini";
constexpr char kListSection[] = "Search File ";
constexpr char kListKey[] = "Search File ";
// More keys than any list of files a person keeps; reading stops there.
constexpr int kMostStoredFiles = 500;
constexpr int kPathList = 102, kRemoveButton = 103, kAddButton = 104, kRemoveAllButton = 105;
constexpr int kHelpButton = 101;
constexpr DWORD kHelpContext = 3326;
constexpr int kPumpLimit = 10000;
constexpr char kBusyText[] =
    "\nDiese Datei wird bereits bearbeitet.\n\nNeuen Dateinamen verwenden oder aktive Datei schlie\xDF" "en.";

// The search in progress: the paths of the list, the next one, the query
// every file runs, and the window the search opened itself (0 when the
// current file was already open).
struct MultiFileState {
  std::vector<std::string> files;
  std::size_t next = 0;
  std::string query;
  HWND openedWindow{};
};
MultiFileState gMulti;

std::string Upper(std::string text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  AnsiUpper(buffer.data());
  return buffer.data();
}

bool SamePath(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

std::vector<std::string> ReadStoredList() {
  std::vector<std::string> paths;
  for (int i = 1; i <= kMostStoredFiles; ++i) {
    char key[48], value[kSettingsPathSize] = {};
    std::snprintf(key, sizeof key, "%s%d", kListKey, i);
    GetPrivateProfileString(kListSection, key, "", value, sizeof value, kListFile);
    if (!value[0]) break;
    paths.push_back(Upper(value));
  }
  return paths;
}

void WriteStoredList(const std::vector<std::string>& paths) {
  char key[48];
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::snprintf(key, sizeof key, "%s%zu", kListKey, i + 1);
    WritePrivateProfileString(kListSection, key, Upper(paths[i]).c_str(), kListFile);
  }
  std::snprintf(key, sizeof key, "%s%zu", kListKey, paths.size() + 1);
  WritePrivateProfileString(kListSection, key, "", kListFile);
}

std::vector<std::string> ListItems(HWND dialog) {
  std::vector<std::string> items;
  int n = static_cast<int>(SendDlgItemMessage(dialog, kPathList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[kSettingsPathSize] = {};
    int length = static_cast<int>(SendDlgItemMessage(dialog, kPathList, LB_GETTEXTLEN, i, 0));
    if (length < 0 || length >= static_cast<int>(sizeof text)) continue;
    SendDlgItemMessage(dialog, kPathList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

void AppendUnlessListed(HWND dialog, const std::string& path) {
  std::string upper = Upper(path);
  for (const std::string& item : ListItems(dialog)) {
    if (SamePath(item, upper)) return;
  }
  SendDlgItemMessage(dialog, kPathList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(upper.c_str()));
}

// --- Adding files: the open dialog of template 1545 ------------------------

constexpr WORD kAddFilesTemplate = 1545;
constexpr int kSelectAllBox = 1203;
constexpr DWORD kAddFilesHelpContext = 1200;
// What the open dialog takes of the file-name field.
constexpr std::size_t kNameFieldLimit = 512;
constexpr char kTooManyFilesText[] = "Zu viele Dateien f\xFCr den Import";

// The whole file-name field (every chosen name, each followed by a blank)
// when OK was pressed with several names in it: the open dialog is handed
// at most kNameFieldLimit characters of them.
HGLOBAL AddFilesBuffer;

void FreeAddFilesBuffer() {
  if (AddFilesBuffer) GlobalFree(AddFilesBuffer);
  AddFilesBuffer = HGLOBAL();
}

void ShowTooManyFiles() {
  MessageBox(CurrentDocWindow ? CurrentDocWindow : FrameWindow, kTooManyFilesText, "Noctil", MB_OK);
}

std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  const int length = control ? GetWindowTextLength(control) : 0;
  if (length <= 0) return {};
  std::vector<char> text(static_cast<std::size_t>(length) + 1, 0);
  GetWindowText(control, text.data(), length + 1);
  return text.data();
}

// A name with a blank in it stands in double quotes among the others.
std::string QuotedIfBlank(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

// The names of a blank-separated list (double quotes around a name that
// holds blanks).
std::vector<std::string> SplitFileNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    std::size_t end;
    if (text[at] == '"') {
      end = std::min(text.find('"', at + 1), text.size());
      if (end > at + 1) names.push_back(text.substr(at + 1, end - at - 1));
      at = end + 1;
    } else {
      end = std::min(text.find(' ', at), text.size());
      names.push_back(text.substr(at, end - at));
      at = end;
    }
  }
  return names;
}

// The length of `text` cut to at most `limit` characters at the last blank
// between two names (a blank inside quotes does not count).
std::size_t CutAtLastName(const std::string& text, std::size_t limit) {
  std::size_t cut = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size() && i <= limit; ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ' ' && !quoted) cut = i;
  }
  return cut;
}

// "Alle auswählen": every file of the list chosen, their names (in lower
// case) in the file-name field; checked again, nothing chosen.
void ToggleSelectAll(HWND dialog) {
  HWND files = GetDlgItem(dialog, lst1);
  if (IsDlgButtonChecked(dialog, kSelectAllBox)) {
    CheckDlgButton(dialog, kSelectAllBox, BST_UNCHECKED);
    SendMessage(files, LB_SETSEL, FALSE, -1);
    SetDlgItemText(dialog, edt1, "");
    return;
  }
  CheckDlgButton(dialog, kSelectAllBox, BST_CHECKED);
  SetDlgItemText(dialog, edt1, "");
  SendMessage(files, LB_SETSEL, TRUE, -1);
  const int count = static_cast<int>(SendMessage(files, LB_GETCOUNT, 0, 0));
  std::vector<std::string> names;
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) {
    const LRESULT length = SendMessage(files, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length <= 0) continue;
    std::vector<char> name(static_cast<std::size_t>(length) + 1, 0);
    SendMessage(files, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name.data()));
    AnsiLower(name.data());
    names.push_back(QuotedIfBlank(name.data()));
    total += names.back().size();
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(total + names.size() + 5));
  char* text = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!text) {
    if (block) GlobalFree(block);
    ShowTooManyFiles();
    CheckDlgButton(dialog, kSelectAllBox, BST_UNCHECKED);
    return;
  }
  std::size_t at = 0;
  for (const std::string& name : names) {
    std::memcpy(text + at, name.data(), name.size());
    at += name.size();
    text[at++] = ' ';
  }
  SetDlgItemText(dialog, edt1, text);
  GlobalUnlock(block);
  GlobalFree(block);
}

// OK with several names: the whole field is kept in AddFilesBuffer and the
// open dialog gets as many whole names as fit into what it takes.
void KeepChosenNames(HWND dialog) {
  const std::string field = ControlText(dialog, edt1);
  if (field.substr(0, kNameFieldLimit).find(' ') == std::string::npos) return;
  FreeAddFilesBuffer();
  AddFilesBuffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(field.size() + 5));
  char* kept = AddFilesBuffer ? static_cast<char*>(GlobalLock(AddFilesBuffer)) : nullptr;
  if (!kept) {
    FreeAddFilesBuffer();
    ShowTooManyFiles();
    SetDlgItemText(dialog, edt1, "");
    return;
  }
  std::memcpy(kept, field.data(), field.size());
  kept[field.size()] = ' ';
  GlobalUnlock(AddFilesBuffer);
  if (field.size() > kNameFieldLimit)
    SetDlgItemText(dialog, edt1, field.substr(0, CutAtLastName(field, kNameFieldLimit)).c_str());
}

UINT AddFilesHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      StopNetworkTimers();
      CenterOverFrame(dialog, -25);
      return 1;
    case UM_HELP:
      ShowDialogHelp(dialog, kHelpContext);
      return 1;
    case WM_COMMAND:
      switch (wParam) {
        case kSelectAllBox:
          ToggleSelectAll(dialog);
          return 1;
        case IDOK:
          KeepChosenNames(dialog);
          return 0;
        case IDCANCEL:
          if (NetworkMode && NetworkLocking && FrameWindow)
            SetTimer(FrameWindow, kBusyProbeTimer, kBusyProbeInterval, nullptr);
          return 0;
        case pshHelp:
          ShowDialogHelp(dialog, kHelpContext);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

// The names the open dialog chose: the whole list kept by the hook, or,
// when it kept none, the names after the directory in `chosen`.
std::vector<std::string> ChosenNames(const std::string& chosen, std::size_t nameStart) {
  if (AddFilesBuffer) {
    const char* kept = static_cast<const char*>(GlobalLock(AddFilesBuffer));
    std::string text = kept ? std::string(kept, strnlen(kept, GlobalSize(AddFilesBuffer))) : std::string();
    GlobalUnlock(AddFilesBuffer);
    return SplitFileNames(text);
  }
  return SplitFileNames(chosen.substr(std::min(nameStart, chosen.size())));
}

void AddFiles(HWND dialog) {
  char filter[] = "Noctil Dateien (*.QEL)|*.qel|Alle Dateien (*.*)|*.*|";
  const char separator = filter[sizeof filter - 2];
  for (char& c : filter)
    if (c == separator) c = 0;
  std::vector<char> file(2000, 0);
  char title[256] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.hInstance = ProgramInstanceHandle;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrInitialDir = LastDirectory;
  ofn.lpstrDefExt = "qel";
  ofn.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ALLOWMULTISELECT |
              OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHAREAWARE;
  ofn.lpfnHook = MakeProcInstance(AddFilesHookProc, ProgramInstanceHandle);
  ofn.lpTemplateName = MAKEINTRESOURCE(kAddFilesTemplate);
  CommonDialogHelpContext = kAddFilesHelpContext;
  FreeAddFilesBuffer();
  const BOOL chosenOk = GetOpenFileName(&ofn);
  FreeProcInstance(ofn.lpfnHook);
  if (!chosenOk) {
    FreeAddFilesBuffer();
    return;
  }
  const std::string chosen(file.data());
  // Several files come back as the directory, a blank and the names; the
  // names start at nFileOffset (a directory may hold blanks itself).
  const std::size_t offset = ofn.nFileOffset;
  if (offset == 0 || offset > chosen.size() || chosen[offset - 1] != ' ') {
    AppendUnlessListed(dialog, chosen);
    FreeAddFilesBuffer();
    return;
  }
  std::string directory = chosen.substr(0, offset - 1);
  const char slash = directory.find('/') != std::string::npos ? '/' : '\\';
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += slash;
  for (const std::string& name : ChosenNames(chosen, offset)) AppendUnlessListed(dialog, directory + name);
  FreeAddFilesBuffer();
}

void RemoveSelected(HWND dialog) {
  int n = static_cast<int>(SendDlgItemMessage(dialog, kPathList, LB_GETCOUNT, 0, 0));
  if (n <= 0) return;
  int sel = static_cast<int>(SendDlgItemMessage(dialog, kPathList, LB_GETCURSEL, 0, 0));
  if (sel < 0 || sel >= n) sel = 0;
  SendDlgItemMessage(dialog, kPathList, LB_DELETESTRING, sel, 0);
  if (n > 1) SendDlgItemMessage(dialog, kPathList, LB_SETCURSEL, sel < n - 1 ? sel : n - 2, 0);
}

BOOL ALLFILESMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (CloseOrHelpMessage(dialog, message, kHelpContext)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      CenterQueryDialog(dialog);
      for (const std::string& path : ReadStoredList())
        SendDlgItemMessage(dialog, kPathList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
      MultiFileSearch = 0;
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK: {
          std::vector<std::string> paths = ListItems(dialog);
          if (paths.empty()) {
            EndDialog(dialog, 0);
            return TRUE;
          }
          WriteStoredList(paths);
          gMulti.files.clear();
          for (const std::string& p : paths) gMulti.files.push_back(Upper(p));
          gMulti.next = 0;
          SendDlgItemMessage(dialog, kPathList, LB_RESETCONTENT, 0, 0);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          MultiFileSearch = 0;
          SendDlgItemMessage(dialog, kPathList, LB_RESETCONTENT, 0, 0);
          EndDialog(dialog, 0);
          return TRUE;
        case kHelpButton:
          SendMessage(dialog, UM_HELP, 0, 0);
          return TRUE;
        case kRemoveButton:
          RemoveSelected(dialog);
          return TRUE;
        case kRemoveAllButton:
          SendDlgItemMessage(dialog, kPathList, LB_RESETCONTENT, 0, 0);
          return TRUE;
        case kAddButton:
          AddFiles(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// What a look at a listed file found.
enum class FileState { Missing, Busy, Ready };

// The file is opened read-only and probed for a lock another station
// holds on any of its bytes (its editing locks), then closed again.
FileState ProbeFile(const std::string& path) {
  HFILE file = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_NONE);
  if (file == HFILE_ERROR) return FileState::Missing;
  LONG length = _llseek(file, 0, 2);
  _llseek(file, 0, 0);
  FileState state = FileState::Ready;
  if (length > 0) {
    if (_locking(file, LK_NBLCK, length) != 0) {
      state = FileState::Busy;
    } else {
      _llseek(file, 0, 0);
      _locking(file, LK_UNLCK, length);
    }
  }
  _lclose(file);
  return state;
}

void PumpWaitingMessages() {
  MSG msg;
  for (int i = 0; i < kPumpLimit && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// Brings the file up (its window, or a new one) and runs the search's
// query there.
void RunInFile(const std::string& path) {
  HWND shown = FindDocumentWindow(path.c_str());
  if (shown) {
    gMulti.openedWindow = HWND();
    SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(shown.Value()), 0);
    SetFocus(shown);
  } else {
    OpenFileWithoutAsking(FrameWindow, path.c_str());
    HWND opened = FindDocumentWindow(path.c_str());
    gMulti.openedWindow = opened;
  }
  PumpWaitingMessages();
  if (CurrentDocWindow) UpdateWindow(CurrentDocWindow);
  if (!PutQueryText(gMulti.query)) return;
  if (!ResultsWindowFlag && CurrentDocWindow && CanLeaveDocument()) RunQuery();
  if (CurrentDocWindow) InvalidateDocWindow(nullptr);
}

void EndAtOnce() {
  MultiFileSearch = 0;
  EndMultiFileSearch();
}

}  // namespace

void CmdSearchAllFiles(HWND owner) {
  if (!ResultsWindowFlag && !CanLeaveDocument()) return;
  StopNetworkTimers();
  EndMultiFileSearch();
  if (DialogBox(ProgramInstanceHandle, "ALLFILES", owner, ALLFILESMSGPROC) != 1) {
    EndMultiFileSearch();
    return;
  }
  OutputSelection = 0;
  MultiFileSearch = 1;
  int chosen = DialogBox(ProgramInstanceHandle, "REPORT_SELECTION", owner, ReportSelectionDlgProc);
  MultiFileSearch = 0;
  if (chosen != 1 || OutputRedirection) {
    EndMultiFileSearch();
    return;
  }
  if (gSettings.requestDialog == 1) ShowCommandTextBox(SearchListCommandText(SearchList));
  if (!WriteSearchListRunForm()) {
    EndMultiFileSearch();
    return;
  }
  gMulti.query = QueryText;
  MultiFileSearch = 1;
  if (CurrentDocWindow) DeactivateDocWindow(CurrentDocWindow);
  while (gMulti.next < gMulti.files.size() && ProbeFile(gMulti.files[gMulti.next]) == FileState::Missing)
    ++gMulti.next;
  if (gMulti.next >= gMulti.files.size()) {
    EndAtOnce();
    return;
  }
  RunInFile(gMulti.files[gMulti.next++]);
}

int SearchNextFile() {
  if (CurrentDocWindow) DeactivateDocWindow(CurrentDocWindow);
  if (gMulti.openedWindow) {
    HWND opened = gMulti.openedWindow;
    gMulti.openedWindow = HWND();
    // Closed as the close-all command closes a window: asked, then destroyed.
    if (IsWindow(opened) && SendMessage(opened, WM_CLOSE, 0, 0) && IsWindow(opened))
      SendMessage(MdiClient, WM_MDIDESTROY, static_cast<WPARAM>(opened.Value()), 0);
    PumpWaitingMessages();
  }
  while (gMulti.next < gMulti.files.size()) {
    const std::string path = gMulti.files[gMulti.next++];
    FileState state = ProbeFile(path);
    if (state == FileState::Missing) continue;
    if (state == FileState::Busy) {
      MessageBeep(0);
      std::string text = path + kBusyText;
      MessageBox(FrameWindow, text.c_str(), "Datei", MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    RunInFile(path);
    return 1;
  }
  return 0;
}

void EndMultiFileSearch() {
  gMulti.files.clear();
  gMulti.files.shrink_to_fit();
  gMulti.next = 0;
  gMulti.query.clear();
  gMulti.query.shrink_to_fit();
  gMulti.openedWindow = HWND();
  FreeAddFilesBuffer();
}
