// Start-up (see startup.h): InitApplication's steps in their order, the
// program's window classes, the frame's children, the first start from the
// settings template and the file named on the command line.
#include "shell/startup.h"

#include <cctype>
#include <cstring>

#include "report/printing.h"
#include "search/result_navigator.h"
#include "shell/button_painter.h"
#include "shell/command_table.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "view/ole_client.h"
#include "shell/logfile.h"
#include "shell/message_helpers.h"
#include "shell/meter_spin.h"
#include "shell/open_document.h"
#include "shell/querybar.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell/splash.h"
#include "shell/startup_handover.h"
#include "shell/startup_tables.h"
#include "shell/statusline.h"
#include "shell/toolbar.h"
#include "store/doc_context.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/open_file.h"
#include "store/swapmem.h"
#include "view/docwindow.h"
#include "view/font_cache.h"

#include "ctl3d.h"
#include "imaging.h"

HINSTANCE ProgramInstanceHandle;
WORD NetworkMode = 1;
char LastDirectory[260];
HMENU ContextMenu;
HACCEL FrameAccelerators;
HACCEL NavigatorAccelerators;
HBRUSH FrameWhiteBrush;
HBITMAP TabsBitmap;
HBITMAP GlyphStripBitmap;
HFONT QueryBarFont;
HCURSOR ReverseCursor;
std::array<HCURSOR, kProgramCursorCount> ProgramCursors{};
std::array<UINT, 4> ProgramClipboardFormats{};
UINT FileNameOkMessage = 0;
UINT CardMessage = 0;
UINT CommDlgHelpMessage = 0;
WORD FrameWasMaximized = 0;
WORD IntroDialogSetting = 1;

namespace {

constexpr UINT kClassRegistrationString = 1;
constexpr UINT kWindowCreationString = 2;
constexpr UINT kOutOfMemoryString = 4;
constexpr UINT kProductNameString = 8;
constexpr UINT kNoDocumentMenuString = 248;
constexpr UINT kContextMenuString = 250;
constexpr UINT kReadString = 9009;
constexpr UINT kWriteString = 9010;
constexpr UINT kErrorAtString = 9007;
constexpr UINT kIniDirectoryDefaultString = 16019;
constexpr UINT kCannotOpenString = 22405;
constexpr UINT kCannotCreateString = 23016;
constexpr UINT kDefaultFontString = 22744;
constexpr UINT kTemplateExtensionString = 22992;
constexpr UINT kNavigatorAcceleratorString = 23198;
constexpr UINT kProductTitleString = 25217;
constexpr WORD kMdiClientId = 3244;
constexpr WORD kQueryBarId = 1237;
constexpr UINT kFirstChildId = 18250;
constexpr WORD kTabLeftCommand = 5319;
constexpr WORD kAlignLeftCommand = 5110;
constexpr WPARAM kReloadCommand = 3214;
constexpr int kStringSize = 256;
constexpr UINT kCopyPieceSize = 256;

// Every class the program registers or has ever registered; unregistering
// one that was never registered simply fails. The query bar's class is
// unregistered too, so that a start after a shutdown in the same process
// can register it again.
constexpr const char* kFrameClasses[] = {"Noctil", "NX_MDI",       "NX_StatLine",   "NX_ToolBar",
                                         "NX_Ruler", "NX_Ret", "ShadowWClass", "NX_Commandline"};

char gFrameClassName[kStringSize] = "Noctil";

// The boxes of a failed start have no caption and no owner.
int FailStart(UINT textId) {
  RemoveSplash();
  char text[kStringSize];
  LoadText(textId, text, sizeof text);
  MessageBox(HWND(), text, nullptr, MB_ICONEXCLAMATION | MB_OK);
  return -1;
}

// A failure of the first start: `prefix` and the path, captioned with the
// product name.
int FailFirstStart(LPCSTR prefix, LPCSTR path) {
  RemoveSplash();
  char text[kStringSize + kSettingsPathSize];
  platform::FormatBounded(text, sizeof text, "%s%s", prefix, path);
  char caption[kStringSize];
  LoadTextOr(kProductNameString, caption, sizeof caption, "Noctil");
  MessageBox(HWND(), text, caption, MB_ICONSTOP | MB_OK);
  return -1;
}

// NOCTIL.ORI beside the program, and the settings directory it names in
// [Network] "INI Directory" ("0" or missing: the Windows directory).
void FindSettingsDirectory() {
  char module[260];
  GetModuleFileName(ProgramInstanceHandle, module, sizeof module);
  char drive[_MAX_DRIVE], dir[_MAX_DIR];
  _splitpath(module, drive, dir, nullptr, nullptr);
  char name[kStringSize], extension[kStringSize];
  LoadTextOr(kProductNameString, name, sizeof name, "Noctil");
  LoadTextOr(kTemplateExtensionString, extension, sizeof extension, "ORI");
  for (char* c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<BYTE>(*c)));
  _makepath(SettingsTemplate, drive, dir, name, extension);

  char fallback[kStringSize];
  LoadTextOr(kIniDirectoryDefaultString, fallback, sizeof fallback, "0");
  char directory[kSettingsDirectorySize];
  GetPrivateProfileString("Network", "INI Directory", fallback, directory, sizeof directory,
                          SettingsTemplate);
  if (directory[0] == '0' || directory[0] == 0) GetWindowsDirectory(directory, sizeof directory);
  // A directory of the Linux file system may end in "/", which counts as
  // the "\" the directory must end in.
  std::size_t n = std::strlen(directory);
  if (n > 1 && directory[n - 1] == '/') directory[n - 1] = '\\';
  SetSettingsDirectory(directory);
}

// Copies the template into the new settings file. A failed copy leaves no
// settings file behind, so that the next start tries again.
int CreateSettingsFile() {
  char prefix[kStringSize];
  HFILE source = _lopen(SettingsTemplate, OF_READ);
  if (source == HFILE_ERROR) {
    LoadTextOr(kCannotOpenString, prefix, sizeof prefix, "Kann nicht geöffnet werden: ");
    return FailFirstStart(prefix, SettingsTemplate);
  }
  HFILE target = _lcreat(SettingsFile, 0);
  if (target == HFILE_ERROR) {
    _lclose(source);
    LoadTextOr(kCannotCreateString, prefix, sizeof prefix, "Erstellung unmöglich: ");
    return FailFirstStart(prefix, SettingsFile);
  }
  LONG length = _llseek(source, 0, 2);
  _llseek(source, 0, 0);
  bool enoughSpace = length >= 0 && platform::FreeDiskBytes(SettingsDirectory) >
                                        static_cast<std::uint64_t>(length);
  UINT failedWord = 0;
  LONG left = enoughSpace ? length : 0;
  while (left > 0) {
    char piece[kCopyPieceSize];
    UINT want = left < static_cast<LONG>(sizeof piece) ? static_cast<UINT>(left) : sizeof piece;
    UINT got = _lread(source, piece, want);
    if (got == static_cast<UINT>(HFILE_ERROR) || got == 0) {
      failedWord = kReadString;
      break;
    }
    if (_lwrite(target, piece, got) != got) {
      failedWord = kWriteString;
      break;
    }
    left -= static_cast<LONG>(got);
  }
  _lclose(source);
  _lclose(target);
  if (failedWord) {
    _unlink(SettingsFile);
    char word[32], at[32];
    LoadTextOr(failedWord, word, sizeof word, failedWord == kReadString ? "Lesen" : "Schreiben");
    LoadTextOr(kErrorAtString, at, sizeof at, " Fehler beim ");
    AppendBounded(word, sizeof word, at);
    return FailFirstStart(word, SettingsTemplate);
  }
  return 1;
}

bool AllocateZeroed(HGLOBAL& block, DWORD size) {
  block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  return static_cast<bool>(block);
}

void LoadMenus() {
  char name[kStringSize];
  if (!gSettings.turnMenuOff) {
    LoadTextOr(kProductNameString, name, sizeof name, "Noctil");
    DocumentMenu = LoadMenu(ProgramInstanceHandle, name);
    LoadTextOr(kNoDocumentMenuString, name, sizeof name, "Noctil2");
    NoDocumentMenu = LoadMenu(ProgramInstanceHandle, name);
    WindowListMenu = HMENU();
  }
  LoadTextOr(kContextMenuString, name, sizeof name, "NXPopup");
  ContextMenu = LoadMenu(ProgramInstanceHandle, name);
}

void LoadCursors() {
  const LPCSTR names[kProgramCursorCount] = {"REV_CUR", IDC_IBEAM, "HELP_CUR", IDC_ARROW,
                                             "PIC_V_H", "PIC_V",   "PIC_H",    "COPY_CUR",
                                             "MOVE_CUR", "HAND_CUR", IDC_WAIT};
  for (int i = 0; i < kProgramCursorCount; ++i) {
    bool standard = reinterpret_cast<std::uintptr_t>(names[i]) < 0x10000;
    ProgramCursors[i] = LoadCursor(standard ? HINSTANCE() : ProgramInstanceHandle, names[i]);
  }
  ReverseCursor = ProgramCursors[0];
}

void ChooseDefaultFont() {
  char face[kFaceNameSize];
  lstrcpyn(face, gSettings.fontIndexFace, sizeof face);
  if (!face[0]) LoadTextOr(kDefaultFontString, face, sizeof face, "Courier New");
  DefaultFontIndex = FindFaceIndex(face, kFaceTableEntries, 0);
}

void SetNewLineMargins() {
  if (gSettings.lineLeftMargin >= 0 && gSettings.lineLeftMargin <= 255)
    gNewLineDefaults.leftMargin = static_cast<BYTE>(gSettings.lineLeftMargin);
  if (gSettings.lineRightMargin >= 0 && gSettings.lineRightMargin <= 255)
    gNewLineDefaults.rightMargin = static_cast<BYTE>(gSettings.lineRightMargin);
  // New lines take the text colour and background of the settings ("Font
  // Color", "Font Bk Color"); colour numbers outside 1..16 give their
  // defaults, black text on white.
  auto colour = [](int v, BYTE fallback) {
    return v >= 1 && v <= 16 ? static_cast<BYTE>(v) : fallback;
  };
  gNewLineDefaults.colour = colour(gSettings.fontColor, 1);
  gNewLineDefaults.background = colour(gSettings.fontBkColor, 16);
}

bool IsAbsolutePath(LPCSTR path) {
  return path[0] == '/' || path[0] == '\\' || (path[0] && path[1] == ':');
}

int AccessModeFor(LPCSTR word, int start) {
  if (!word) return start;
  if (lstrcmp(word, "RS") == 0) return 1;
  if (lstrcmp(word, "R") == 0) return start == 4 ? 2 : 1;
  if (lstrcmp(word, "RE") == 0) return 2;
  if (lstrcmp(word, "E") == 0) return 4;
  if (lstrcmp(word, "S") == 0) return 5;
  return start;
}

}  // namespace

// The class of the navigator's shadow ("ShadowWClass") is registered by
// the navigator itself, which keeps its window procedure to itself.
int RegisterFrameClasses() {
  struct ClassSpec {
    LPCSTR name;
    WNDPROC proc;
    UINT style;
    int extraBytes;
    LPCSTR icon;
    bool arrow;
    HBRUSH background;
  };
  const HBRUSH buttonFace = HBRUSH(static_cast<WORD>(COLOR_BTNFACE + 1));
  const ClassSpec classes[] = {
      {gFrameClassName, FRAMEWNDPROC, CS_HREDRAW | CS_VREDRAW, 0, gFrameClassName, true,
       HBRUSH(GetStockObject(WHITE_BRUSH))},
      {kDocWindowClass, NX_MDIWNDPROC, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, kDocWindowExtraBytes,
       kDocWindowClass, false, HBRUSH(static_cast<WORD>(COLOR_WINDOW + 1))},
      {"NX_StatLine", STATLINECHILDWNDPROC, 0, 0, nullptr, true, buttonFace},
      {"NX_Commandline", CO_LINEWNDPROC, 0, 0, nullptr, true, buttonFace},
      {"NX_Ret", RETRIEVEMSGPROC, 0, 30, nullptr, true, buttonFace},
      {"NX_ToolBar", TOOLBARWNDPROC, 0, 0, nullptr, true, buttonFace},
  };
  for (const ClassSpec& c : classes) {
    WNDCLASS wc{};
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = c.extraBytes;
    wc.hInstance = ProgramInstanceHandle;
    wc.hIcon = c.icon ? LoadIcon(ProgramInstanceHandle, c.icon) : HICON();
    wc.hCursor = c.arrow ? LoadCursor(HINSTANCE(), IDC_ARROW) : HCURSOR();
    wc.hbrBackground = c.background;
    wc.lpszClassName = c.name;
    if (!RegisterClass(&wc)) return -1;
  }
  return 0;
}

void UnregisterFrameClasses() {
  for (const char* name : kFrameClasses) UnregisterClass(name, ProgramInstanceHandle);
}

void CreateFrameChildren(HWND frame) {
  RegisterWindowMessage("commdlg_FindReplace");
  GetDefaultPrinter(frame);
  CLIENTCREATESTRUCT client{WindowListMenu, kFirstChildId};
  const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER;
  MdiClient = CreateWindow("MDICLIENT", nullptr, childStyle, 0, 0, 0, 0, frame, HMENU(kMdiClientId),
                           ProgramInstanceHandle, &client);
  InstallMainHook();
  QueryBarWindow = CreateWindow("NX_Commandline", nullptr, childStyle, 0, 0, 80, 80, frame,
                                HMENU(kQueryBarId), ProgramInstanceHandle, nullptr);
  ToolbarWindow = CreateWindow("NX_ToolBar", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                               0, 0, 0, frame, HMENU(), ProgramInstanceHandle, nullptr);
  StatusLineWindow = CreateWindow("NX_StatLine", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                  0, 0, 0, 0, frame, HMENU(), ProgramInstanceHandle, nullptr);
  // The toolbar builds the command table and fills the face table when it
  // is made; the query bar's two buttons are still set up here. A toolbar
  // that could not be made leaves both to this step.
  BuildSearchButtons();
  if (!ToolbarWindow) BuildCommandTable();
  if (FaceCount == 0) EnumFontFaces(HWND());
  FrameWhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
}

void FreeDlls() {}

void OpenCommandLineFile(HWND frame, LPCSTR commandLine) {
  char line[kStringSize] = "";
  char word[kStringSize] = "";
  char path[kStringSize] = "";
  if (!_getcwd(LastDirectory, sizeof LastDirectory)) LastDirectory[0] = 0;
  lstrcpyn(line, commandLine ? commandLine : "", sizeof line);
  AnsiUpper(line);
  const char* blank = std::strchr(line, ' ');
  std::size_t wordLength = blank ? static_cast<std::size_t>(blank - line) : std::strlen(line);
  if (wordLength == 0 || wordLength >= sizeof word) return;
  std::memcpy(word, line, wordLength);
  word[wordLength] = 0;
  if (_access(word, 0) != 0) return;

  // A word that names no directory (on Linux: a path that is not absolute)
  // is taken in the current directory.
  if (!IsAbsolutePath(word)) {
    lstrcpyn(path, LastDirectory, sizeof path);
    std::size_t n = std::strlen(path);
    if (n && path[n - 1] != '\\' && path[n - 1] != '/') AppendBounded(path, sizeof path, "\\");
    AppendBounded(path, sizeof path, word);
    AnsiUpper(path);
  } else {
    lstrcpyn(path, word, sizeof path);
  }
  char extension[_MAX_EXT];
  _splitpath(path, nullptr, nullptr, nullptr, extension);
  if (!extension[0] || lstrcmp(extension, ".") == 0) return;

  int start = gSettings.fileAccess ? 5 : 4;
  ChosenAccessMode = AccessModeFor(blank ? blank + 1 : nullptr, start);

  // A DOS path without a drive letter gets the program's drive; a path of
  // the Linux file system stays as it is.
  if (path[0] != '/' && path[1] != ':') {
    char module[260], drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    GetModuleFileName(ProgramInstanceHandle, module, sizeof module);
    char ownDrive[_MAX_DRIVE];
    _splitpath(module, ownDrive, nullptr, nullptr, nullptr);
    _splitpath(path, drive, dir, name, ext);
    if (ownDrive[0]) _makepath(path, ownDrive, dir, name, ext);
  }
  AddRecentFile(frame, path);
  OpenDocumentByPath(frame, path);
  if (DocFileHandle > 0) PostMessage(frame, WM_COMMAND, kReloadCommand, 0);
}

namespace {

int RunStartSteps(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                  int showCommand) {
  // 1. The shared state starts clear.
  NetworkMode = 1;
  ProgramInstanceHandle = instance;
  UserBreak = 0;
  DriveRetryArmed = 1;
  ClosingWindow = 0;
  AutoScrollActive = 0;
  FrameWindow = HWND();
  MdiClient = HWND();
  CurrentDocWindow = HWND();
  DocFileHandle = 0;
  gSettings.windowBackgroundColor = 16;
  // 2. The imaging library.
  ImagingInitialize(1);
  // 3.
  LoadTextOr(kProductNameString, gFrameClassName, sizeof gFrameClassName, "Noctil");
  // 4. A second start hands over to the first instance and ends.
  if (previousInstance) {
    HWND first = FindWindow(gFrameClassName, nullptr);
    if (first) SetFocus(first);
    return -1;
  }
  if (HandOverToRunningInstance()) return -1;
  ListenForLaterStarts();
  // 5.-7.
  if (RegisterFrameClasses() == -1) return FailStart(kClassRegistrationString);
  RegisterMeterClass(instance);
  RegisterSpinClass(instance);
  GlyphStripBitmap = LoadBitmap(instance, "IDB_STANDARDIMAGES");
  if (!GlyphStripBitmap) return -1;
  if (!InitButtonDrawing()) return -1;
  // 8.-11. The settings directory, the log, the settings file.
  FindSettingsDirectory();
  OpenLogFile(instance);
  if (_access(SettingsFile, 0) != 0) {
    if (CreateSettingsFile() == -1) return -1;
    DeriveIntlSettings();
  }
  // 12.-14.
  IntroDialogSetting =
      static_cast<WORD>(GetPrivateProfileInt("Noctil", "Intro Dialog", 1, SettingsTemplate));
  Ctl3dRegister(instance);
  Ctl3dAutoSubclass(instance);
  ShowSplash(instance, IntroDialogSetting);
  // 15.
  if (!AllocateZeroed(ScreenFontCache, kFontCacheSize) ||
      !AllocateZeroed(PrinterFontCache, kFontCacheSize) ||
      !AllocateZeroed(FaceTable, kFaceTableSize))
    return FailStart(kOutOfMemoryString);
  FaceCount = 0;
  // 16.
  const LPCSTR formats[] = {"ObjectLink", "Native", "OwnerLink", "Rich Text Format"};
  for (std::size_t i = 0; i < ProgramClipboardFormats.size(); ++i)
    ProgramClipboardFormats[i] = RegisterClipboardFormat(formats[i]);
  // 17. The frame does not exist yet: a failure goes on without the tables.
  CreateOleClientAndStream(instance, HWND(), &OleClient, &OleStream);
  // 19.
  gSwapFatalPrologue = RemoveSplash;
  InitSwapMemory("", instance, RecoveryPoint, 0);
  // 20.-21.
  TabsBitmap = LoadBitmap(instance, "NX_TABS");
  LoadCursors();
  FillSizeBitMasks();
  FileNameOkMessage = RegisterWindowMessage("commdlg_FileNameOK");
  CardMessage = RegisterWindowMessage("cmbtCrdMessage");
  CommDlgHelpMessage = RegisterWindowMessage("commdlg_help");
  HorizontalOrigin = -20;
  gNewLineDefaults.alignment = 2;
  // Typed characters are inserted until Insert switches to overwriting.
  InsertMode = 1;
  // 22.
  if (!_getcwd(LastDirectory, sizeof LastDirectory)) LastDirectory[0] = 0;
  WritePrivateProfileString("Noctil", "New Dir", LastDirectory, SettingsFile);
  // 23.-24.
  ReadSettings();
  LoadMenus();
  // 25. The frame.
  char title[kStringSize];
  LoadTextOr(kProductTitleString, title, sizeof title, "Noctil");
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (gSettings.mainWindowMaximized) style |= WS_MAXIMIZE;
  FrameWindow =
      CreateWindow(gFrameClassName, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                   CW_USEDEFAULT, HWND(), NoDocumentMenu, instance, nullptr);
  if (!FrameWindow) return FailStart(kWindowCreationString);
  // 26.-27.
  AddRecentFile(FrameWindow, RecentFileList[0].data());
  ChooseDefaultFont();
  // 28.
  if (!CreateSpareContext()) return FailStart(kOutOfMemoryString);
  // 29.-31.
  UpdateCommandStates();
  if (!gSettings.toolBar && ToolbarWindow) ShowWindow(ToolbarWindow, SW_HIDE);
  if (showCommand == SW_SHOWNORMAL && gSettings.mainWindowMaximized) showCommand = SW_SHOWMAXIMIZED;
  ShowWindow(FrameWindow, showCommand);
  if (gSettings.alwaysOnTop)
    SetWindowPos(FrameWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // 32.-34.
  FrameAccelerators = LoadAccelerators(instance, gFrameClassName);
  char name[kStringSize];
  LoadTextOr(kNavigatorAcceleratorString, name, sizeof name, "Noctil_ret");
  NavigatorAccelerators = LoadAccelerators(instance, name);
  InitFileEngine();
  SetNewLineMargins();
  if (NoDocumentMenu) {
    EnableMenuItem(NoDocumentMenu, 0, MF_BYPOSITION | MF_ENABLED);
    EnableMenuItem(NoDocumentMenu, 1, MF_BYPOSITION | MF_ENABLED);
  }
  // 35. The command line. A fatal error of the file opened there comes
  // before the message loop has its recovery point: it is recovered here,
  // and start-up goes on.
  platform::RunAtRecoveryPoint(RecoveryPoint, [&](int value) {
    if (value != 0) {
      RecoverFromThrow(value);
      return 0;
    }
    OpenCommandLineFile(FrameWindow, commandLine);
    return 0;
  });
  // 36.-39.
  MarkAllCommandsAvailable();
  RemoveSplash();
  SetToolbarButtonState(kTabLeftCommand, kButtonDown);
  SetToolbarButtonState(kAlignLeftCommand, kButtonDown);
  StartHandOverTimer();
  LoadNumberDateFormats();
  LoadNoiseWords();
  LoadSortTable();
  LoadArticles();
  BuildLegacyCommandTable();
  return 1;
}

}  // namespace

int InitApplication(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                    int showCommand) {
  int result = RunStartSteps(instance, previousInstance, commandLine, showCommand);
  // A start that ends leaves no socket behind for the next one to clean up.
  if (result == -1) StopListening();
  return result;
}
