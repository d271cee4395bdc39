// Opening document files into document windows (see open_document.h).
//
// Paths stay in the program's own characters from the dialog, the command
// line and the list to the file engine: the layer's file functions take
// them as they are, so no conversion to the OEM code page is made (it would
// lose every character outside it on the way to the file system).
#include "shell/open_document.h"

#include <cstring>

#include "shell/command_table.h"
#include "shell/file_errors.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/doc_context.h"
#include "store/docfile.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/stored_objects.h"
#include "view/caret_context.h"
#include "view/docwindow.h"
#include "view/ole_client.h"

#include "commdlg.h"
#include "ctl3d.h"
#include "ole1.h"

// Turns a file path into an active document window and keeps the recent-file list in step. The
// dialog, recent-file and command-line routes first look for a window that already shows the path
// and only focus it if there is one. Otherwise they meet in OpenFileAndCreateWindow, which parks
// the current window, opens the file, creates the MDI child and fills the shared file, caret and
// selection globals for it. Those globals describe one document at a time, so the order of
// deactivating, opening and activating matters.
std::array<std::array<char, kRecentFilePathSize>, kRecentFileCount> RecentFileList{};
WORD LastOpenCommand = 0;
WORD OpenWithoutAsking = 0;

namespace {

constexpr UINT kFirstRecentFileCommand = 1931;
constexpr UINT kFirstRecentLabelString = 22859;
constexpr UINT kNotFoundString = 9020;
constexpr UINT kProductNameString = 8;
constexpr UINT kFilterString = 308;
constexpr UINT kOleFailedString = 31029;
constexpr UINT kNotOurFileString = 25220;
constexpr WPARAM kFileErrorCommand = 1930;
constexpr WORD kOpenDialogTemplate = 1536;
constexpr int kDirectoryTextId = 1088;
constexpr int kSharedButton = 1041;
constexpr int kExclusiveButton = 1042;
constexpr int kPathSize = 260;
constexpr int kSharedAccess = 5;
constexpr int kExclusiveAccess = 4;

// A null path is stored as an empty entry, and lstrcpyn cuts a long one to 255 characters plus the
// terminator.
void CopyPath(std::array<char, kRecentFilePathSize>& entry, LPCSTR path) {
  lstrcpyn(entry.data(), path ? path : "", kRecentFilePathSize);
}

void RelabelRecentFileItems(HWND frame) {
  HMENU menu = frame ? GetMenu(frame) : HMENU();
  if (!menu) return;
  // String and menu ids both run in step with the list index: entry 0 uses string 22859 and item
  // 1931, entry 3 uses 22862 and 1934. Both id ranges must stay consecutive.
  for (int i = 0; i < kRecentFileCount; ++i) {
    char label[kRecentFilePathSize + 8];
    LoadText(kFirstRecentLabelString + i, label, sizeof label);
    // Without a resource string the prefix is built here, so entry 0 gets "&1 " and the digit is
    // its menu shortcut.
    if (!label[0]) platform::FormatBounded(label, sizeof label, "&%d ", i + 1);
    char shortened[kRecentFilePathSize];
    ShortenPathForDisplay(RecentFileList[i].data(), shortened, sizeof shortened);
    AppendBounded(label, sizeof label, shortened);
    ModifyMenu(menu, kFirstRecentFileCommand + i, MF_BYCOMMAND | MF_STRING,
               kFirstRecentFileCommand + i, label);
  }
}

// Mode 0 asks _access for existence only, so a true result does not promise that the file can be
// read or written.
bool FileExists(LPCSTR path) { return path && *path && _access(path, 0) == 0; }

void ProductName(LPSTR buffer, int size) { LoadTextOr(kProductNameString, buffer, size, "Noctil"); }

void ReportNotFound(HWND frame, LPCSTR path) {
  RemoveSplash();
  char text[kPathSize + 32];
  lstrcpyn(text, path, sizeof text);
  char suffix[32];
  LoadText(kNotFoundString, suffix, sizeof suffix);
  AppendBounded(text, sizeof text, suffix);
  char caption[32];
  ProductName(caption, sizeof caption);
  MessageBox(frame, text, caption, MB_ICONEXCLAMATION | MB_OK);
}

// The window that shows the path gets the focus; true when there is one.
bool FocusExistingWindow(LPCSTR path) {
  // FindDocumentWindow has already restored an iconic window by the time it returns, so activation
  // and focus act on an open one.
  HWND window = FindDocumentWindow(path);
  if (!window) return false;
  if (MdiClient) SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(window.Value()), 0);
  SetFocus(window);
  return true;
}

void SetCurrentDirectoryAsLast() {
  // LastDirectory is where the next open dialog starts. The dialog runs without OFN_NOCHANGEDIR,
  // so after a choice the current directory is the folder of the chosen file. On failure the text
  // is emptied rather than left stale.
  if (!_getcwd(LastDirectory, sizeof LastDirectory)) LastDirectory[0] = 0;
}

DWORD NewWindowStyle(HWND frame, int* size) {
  DWORD style = WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL;
  *size = CW_USEDEFAULT;
  HWND active;
  BOOL maximized = FALSE;
  if (MdiClient) {
    LRESULT r = SendMessage(MdiClient, WM_MDIGETACTIVE, 0, 0);
    // WM_MDIGETACTIVE packs two results: the active child in the low word and its maximized flag
    // in the high word.
    active = HWND(LOWORD(r));
    maximized = HIWORD(r) != 0;
  }
  // A new window follows the active one: maximized beside a maximized window, default size beside
  // a normal one. The start setting counts only when no document window is active, and under an
  // iconic frame it gives a 300 by 300 window instead of a maximized one.
  if (active && IsWindow(active)) {
    if (maximized || IsZoomed(active)) style |= WS_MAXIMIZE;
  } else if (gSettings.maxFileOnStart) {
    if (IsIconic(frame))
      *size = 300;
    else
      style |= WS_MAXIMIZE;
  }
  return style;
}

void WarnNotOurFile(HWND frame) {
  if (gSettings.stopSound) Beep();
  char text[64], caption[32];
  LoadText(kNotOurFileString, text, sizeof text);
  ProductName(caption, sizeof caption);
  MessageBox(frame, text, caption, MB_ICONINFORMATION | MB_OK);
}

// Opens `path` and makes its window: the steps all three ways share.
void OpenFileAndCreateWindow(HWND frame, LPCSTR path, bool afterDialog) {
  // The handle is checked with IsWindow because it is needed again on the failure paths below,
  // where this window becomes the active document once more.
  HWND previous = CurrentDocWindow && IsWindow(CurrentDocWindow) ? CurrentDocWindow : HWND();
  // The previous window keeps its own state, its path included: the open
  // below overwrites the header area and the file globals.
  if (previous) DeactivateDocWindow(previous);
  lstrcpyn(DocFilePath, path, kDocFilePathSize);
  // Also a fatal error that leaves for the recovery point ends the open.
  struct OpenInProgress {
    OpenInProgress() { FileOpenInProgress = 1; }
    ~OpenInProgress() { FileOpenInProgress = 0; }
  } inProgress;
  HFILE handle = OpenDocFile();
  // Nothing has been created yet, so giving the globals back to the previous window is all the
  // undoing this path needs.
  if (handle <= 0) {
    DocFileHandle = 0;
    if (previous) ActivateDocWindow(previous);
    return;
  }
  // Kept as a snapshot, since the calls below could change the flag. When it is set, the window is
  // still made, but header, fonts, page texts and first document are not read, and the error
  // command is posted at the end.
  WORD errorAtOpen = FileErrorLogged;

  char title[kDocFilePathSize];
  // The window title is the file's path, and FindDocumentWindow recognises an open file by
  // comparing titles. Any other text here would let the same file be opened twice.
  lstrcpyn(title, DocFilePath, sizeof title);
  int size = CW_USEDEFAULT;
  MDICREATESTRUCT create{kDocWindowClass, title, ProgramInstanceHandle, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
  create.style = static_cast<LONG>(NewWindowStyle(frame, &size));
  create.cx = create.cy = size;
  HWND window = MdiClient ? HWND(LOWORD(SendMessage(MdiClient, WM_MDICREATE, 0,
                                                    reinterpret_cast<LPARAM>(&create))))
                          : HWND();
  if (!window || !IsWindow(window)) {
    // The window could not get its memory and is gone; so is the file.
    _lclose(handle);
    DocFileHandle = 0;
    CurrentDocWindow = previous;
    if (previous) ActivateDocWindow(previous);
    UpdateCommandStates();
    return;
  }
  // WM_MDICREATE is sent, so the new window's own messages have run by now and may already have
  // made it current. It is activated here only if they did not.
  if (CurrentDocWindow != window) {
    CurrentDocWindow = window;
    ActivateDocWindow(window);
  }
  DocFileHandle = handle;
  ReadOnlyWindow = 1;
  EditMode = 1;
  CaretLine = CaretColumn = 0;
  SelAnchorLine = SelExtentLine = 0;
  SelAnchorColumn = SelExtentColumn = 0;

  char product[32];
  ProductName(product, sizeof product);
  LHCLIENTDOC document = 0;
  if (OleRegisterClientDoc(product, DocFilePath, 0, &document) != OLE_OK) {
    char text[96];
    LoadText(kOleFailedString, text, sizeof text);
    MessageBox(window, text, product, MB_ICONEXCLAMATION | MB_OK);
    // Posted, not sent: the window closes only after this function has returned and the message
    // loop runs again.
    PostMessage(window, WM_CLOSE, 0, 0);
    return;
  }
  OleClientDocument = document;

  if (!errorAtOpen) {
    ReadDocHeader();
    LoadFontTable();
    LoadHeaderFooterText();
  }
  SetFocus(window);
  // ReadOnlyWindow was set to 1 above, so the warning appears only if one of the calls since then
  // has cleared it.
  if (CheckDocSignature() == 0 && !ReadOnlyWindow) WarnNotOurFile(frame);
  EditMode = 1;
  if (!errorAtOpen) CmdFirstDocument();

  UpdateLineScrollRange(window);
  InvalidateDocWindow(nullptr);
  // Paints at once instead of waiting for the next WM_PAINT from the message loop.
  if (afterDialog) UpdateWindow(window);
  UpdateCaretContext(CaretLine, CaretColumn);
  ShowReadyMessage();
  UpdateCommandStates();
  // Posting lets the open finish, with its in-progress flag cleared, before the frame handles the
  // error.
  if (errorAtOpen) PostMessage(frame, WM_COMMAND, kFileErrorCommand, 0);
}

// The question for the access mode of a recent file uses a template the
// resources do not hold; the call fails and the open goes on.
BOOL NetAccessProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(dialog, static_cast<int>(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Entries above the found place move down one and the path goes to the top. A path at index 2
// moves entries 0 and 1 to 1 and 2 and leaves entry 3 alone; an unlisted path uses index 3, so the
// oldest entry drops out.
void AddRecentFile(HWND frame, LPCSTR path) {
  const char* p = path ? path : "";
  int found = kRecentFileCount - 1;
  bool listed = false;
  for (int i = 0; i < kRecentFileCount; ++i) {
    if (lstrcmpi(RecentFileList[i].data(), p) == 0) {
      found = i;
      listed = true;
      break;
    }
  }
  // The entry is copied out before the shift, which overwrites its slot.
  std::array<char, kRecentFilePathSize> moved{};
  if (listed)
    moved = RecentFileList[found];
  else
    CopyPath(moved, p);
  for (int i = found; i > 0; --i) RecentFileList[i] = RecentFileList[i - 1];
  RecentFileList[0] = moved;
  RelabelRecentFileItems(frame);
}

void RemoveRecentFile(HWND frame, int index) {
  if (index < 0 || index >= kRecentFileCount) return;
  // Removing index 1 moves entries 2 and 3 to 1 and 2; the last slot is then cleared, or it would
  // repeat its neighbour.
  for (int i = index; i + 1 < kRecentFileCount; ++i) RecentFileList[i] = RecentFileList[i + 1];
  RecentFileList[kRecentFileCount - 1] = {};
  RelabelRecentFileItems(frame);
}

HWND FindDocumentWindow(LPCSTR path) {
  HWND found;
  if (!path || !*path) return found;
  // The callback returns true to go on to the next window and false to stop at the first match.
  ForEachDocWindow(MdiClient, [&](HWND w) {
    char title[kDocFilePathSize];
    GetWindowText(w, title, sizeof title);
    if (lstrcmpi(title, path) != 0) return true;
    found = w;
    return false;
  });
  if (found && IsIconic(found) && MdiClient)
    SendMessage(MdiClient, WM_MDIRESTORE, static_cast<WPARAM>(found.Value()), 0);
  return found;
}

UINT FILEOPENHOOKPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    Ctl3dSubclassDlg(dialog, CTL3D_ALL);
    CenterOverFrame(dialog, 5);
    CheckRadioButton(dialog, kSharedButton, kExclusiveButton,
                     gSettings.fileAccess ? kSharedButton : kExclusiveButton);
    return 1;
  }
  // The choices are read while the dialog's controls still exist. The hook then returns 0, so the
  // common dialog goes on to handle OK itself.
  if (message == WM_COMMAND && wParam == IDOK) {
    ChosenAccessMode = IsDlgButtonChecked(dialog, kExclusiveButton) ? kExclusiveAccess : kSharedAccess;
    GetDlgItemText(dialog, kDirectoryTextId, LastDirectory, sizeof LastDirectory);
  }
  return 0;
}

void CmdFileOpen(HWND frame) {
  LastOpenCommand = 1200;
  char filter[128];
  LoadTextOr(kFilterString, filter, sizeof filter,
             "Noctil Dateien (*.QEL)|*.qel|Alle Dateien (*.*)|*.*|");
  // The filter's last character names its separator, and each occurrence becomes a zero. With "|"
  // last, the final zero and the string's own terminator form the double zero that ends the list.
  const std::size_t length = std::strlen(filter);
  const char separator = length ? filter[length - 1] : '|';
  for (std::size_t i = 0; i < length; ++i)
    if (filter[i] == separator) filter[i] = 0;

  char file[256] = "";
  char fileTitle[256] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = kOpenFileNameWin16Size;
  ofn.hwndOwner = frame;
  ofn.hInstance = ProgramInstanceHandle;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof fileTitle;
  ofn.lpstrInitialDir = LastDirectory;
  ofn.lpstrDefExt = "QEL";
  ofn.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
              OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  ofn.lpfnHook = MakeProcInstance(FILEOPENHOOKPROC, ProgramInstanceHandle);
  ofn.lpTemplateName = MAKEINTRESOURCE(kOpenDialogTemplate);
  CommonDialogHelpContext = 1200;
  BOOL chosen = GetOpenFileName(&ofn);
  FreeProcInstance(ofn.lpfnHook);
  // A zero result means either cancel or failure; CommDlgExtendedError tells them apart and is 0
  // after a cancel.
  if (!chosen) {
    ShowCommDlgError(CommDlgExtendedError());
    return;
  }
  AddRecentFile(frame, file);
  SetCurrentDirectoryAsLast();
  if (FocusExistingWindow(file)) return;
  AddRecentFile(frame, file);
  SetCurrentDirectoryAsLast();
  OpenFileAndCreateWindow(frame, file, true);
}

void OpenFileWithoutAsking(HWND frame, LPCSTR path) {
  AddRecentFile(frame, path);
  // AddRecentFile has just put the path in entry 0, so the first recent-file command opens it. The
  // old flag is saved and put back, so a caller that had already set it keeps its setting.
  const WORD saved = OpenWithoutAsking;
  OpenWithoutAsking = 1;
  OpenRecentFile(frame, kFirstRecentFileCommand);
  OpenWithoutAsking = saved;
}

void OpenRecentFile(HWND frame, WORD commandId) {
  if (commandId < kFirstRecentFileCommand || commandId >= kFirstRecentFileCommand + kRecentFileCount)
    return;
  LastOpenCommand = commandId;
  // Command 1933, for example, gives index 2.
  const int index = commandId - kFirstRecentFileCommand;
  char path[kRecentFilePathSize];
  // A local copy is needed because adding or removing entries shifts the list under a pointer into
  // it.
  lstrcpyn(path, RecentFileList[index].data(), sizeof path);
  if (!path[0]) return;
  if (!FileExists(path)) {
    ReportNotFound(frame, path);
    RemoveRecentFile(frame, index);
    return;
  }
  if (FocusExistingWindow(path)) return;
  if (OpenWithoutAsking) {
    ChosenAccessMode = kSharedAccess;
  } else {
    DialogBox(ProgramInstanceHandle, "NETACCESS", frame, NetAccessProc);
  }
  AddRecentFile(frame, path);
  SetCurrentDirectoryAsLast();
  OpenFileAndCreateWindow(frame, path, false);
}

// Unlike the other routes, this one does not itself add to the recent list or set LastOpenCommand
// or ChosenAccessMode.
void OpenDocumentByPath(HWND frame, LPCSTR path) {
  char copy[kDocFilePathSize];
  lstrcpyn(copy, path ? path : "", sizeof copy);
  if (!FileExists(copy)) {
    ReportNotFound(frame, copy);
    return;
  }
  if (FocusExistingWindow(copy)) return;
  OpenFileAndCreateWindow(frame, copy, false);
}

void CmdHypertextSearch(HWND) {}
