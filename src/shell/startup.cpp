// The start-up's first form (see startup.h).
#include "shell/startup.h"

#include <cctype>
#include <cstring>

#include "report/printing.h"
#include "shell/button_painter.h"
#include "shell/command_table.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/logfile.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell/splash.h"
#include "shell/toolbar.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/swapmem.h"
#include "view/font_cache.h"

#include "ctl3d.h"

HINSTANCE ProgramInstanceHandle;
WORD NetworkMode = 1;
char LastDirectory[260];
HMENU ContextMenu;
HACCEL FrameAccelerators;
HACCEL NavigatorAccelerators;
HBRUSH FrameWhiteBrush;
HBITMAP TabsBitmap;
HFONT QueryBarFont;
HCURSOR ReverseCursor;
HGLOBAL SpareContextBlock;
HGLOBAL SpareHeaderBlock;
WORD FrameWasMaximized = 0;

namespace {

constexpr UINT kClassRegistrationString = 1;
constexpr UINT kWindowCreationString = 2;
constexpr UINT kOutOfMemoryString = 4;
constexpr UINT kProductNameString = 8;
constexpr UINT kNoDocumentMenuString = 248;
constexpr UINT kContextMenuString = 250;
constexpr UINT kIniDirectoryDefaultString = 16019;
constexpr UINT kTemplateExtensionString = 22992;
constexpr UINT kNavigatorAcceleratorString = 23198;
constexpr UINT kProductTitleString = 25217;
constexpr WORD kMdiClientId = 3244;
constexpr UINT kFirstChildId = 18250;
constexpr DWORD kContextBlockSize = 3943;
constexpr DWORD kHeaderBlockSize = 259;
constexpr WORD kTabLeftCommand = 5319;
constexpr WORD kAlignLeftCommand = 5110;
constexpr int kStringSize = 256;

// Every class the program registers or has ever registered; unregistering
// one that was never registered simply fails.
constexpr const char* kFrameClasses[] = {"Noctil",   "NX_MDI", "NX_StatLine", "NX_ToolBar",
                                         "NX_Ruler", "NX_Ret", "ShadowWClass"};

char gFrameClassName[kStringSize] = "Noctil";

void LoadText(UINT id, LPSTR buffer, int size, LPCSTR fallback = "") {
  if (LoadString(ProgramInstanceHandle, id, buffer, size) <= 0) lstrcpyn(buffer, fallback, size);
}

// The boxes of a failed start have no caption and no owner.
int FailStart(UINT textId) {
  RemoveSplash();
  char text[kStringSize];
  LoadText(textId, text, sizeof text);
  MessageBox(HWND(), text, nullptr, MB_ICONEXCLAMATION | MB_OK);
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
  LoadText(kProductNameString, name, sizeof name, "Noctil");
  LoadText(kTemplateExtensionString, extension, sizeof extension, "ORI");
  for (char* c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<BYTE>(*c)));
  _makepath(SettingsTemplate, drive, dir, name, extension);

  char fallback[kStringSize];
  LoadText(kIniDirectoryDefaultString, fallback, sizeof fallback, "0");
  char directory[kSettingsDirectorySize];
  GetPrivateProfileString("Network", "INI Directory", fallback, directory, sizeof directory,
                          SettingsTemplate);
  if (directory[0] == '0' || directory[0] == 0) GetWindowsDirectory(directory, sizeof directory);
  SetSettingsDirectory(directory);
}

bool AllocateZeroed(HGLOBAL& block, DWORD size) {
  block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  return static_cast<bool>(block);
}

void LoadMenus() {
  char name[kStringSize];
  if (!gSettings.turnMenuOff) {
    LoadText(kProductNameString, name, sizeof name, "Noctil");
    DocumentMenu = LoadMenu(ProgramInstanceHandle, name);
    LoadText(kNoDocumentMenuString, name, sizeof name, "Noctil2");
    NoDocumentMenu = LoadMenu(ProgramInstanceHandle, name);
  }
  LoadText(kContextMenuString, name, sizeof name, "NXPopup");
  ContextMenu = LoadMenu(ProgramInstanceHandle, name);
}

}  // namespace

int RegisterFrameClasses() {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = FRAMEWNDPROC;
  wc.hInstance = ProgramInstanceHandle;
  wc.hIcon = LoadIcon(ProgramInstanceHandle, gFrameClassName);
  wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
  wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = gFrameClassName;
  if (!RegisterClass(&wc)) return -1;
  return 0;
}

void UnregisterFrameClasses() {
  for (const char* name : kFrameClasses) UnregisterClass(name, ProgramInstanceHandle);
}

void CreateFrameChildren(HWND frame) {
  RegisterWindowMessage("commdlg_FindReplace");
  GetDefaultPrinter(frame);
  CLIENTCREATESTRUCT client{WindowListMenu, kFirstChildId};
  MdiClient = CreateWindow("MDICLIENT", nullptr,
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER, 0,
                           0, 0, 0, frame, HMENU(kMdiClientId), ProgramInstanceHandle, &client);
  InstallMainHook();
  // The query bar and the toolbar build their command tables when they are
  // created; until those windows exist, the tables are built here in their
  // place, so that the menus and command states work.
  BuildSearchButtons();
  BuildCommandTable();
  FrameWhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
}

void FreeDlls() {}

int InitApplication(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showCommand) {
  NetworkMode = 1;
  ProgramInstanceHandle = instance;
  UserBreak = 0;
  DriveRetryArmed = 1;
  ClosingWindow = 0;
  AutoScrollTimerActive = 0;
  FrameWindow = HWND();
  MdiClient = HWND();
  LoadText(kProductNameString, gFrameClassName, sizeof gFrameClassName, "Noctil");

  if (previousInstance) {
    HWND first = FindWindow(gFrameClassName, nullptr);
    if (first) SetFocus(first);
    return -1;
  }
  if (RegisterFrameClasses() == -1) return FailStart(kClassRegistrationString);
  if (!InitButtonDrawing()) return -1;

  FindSettingsDirectory();
  OpenLogFile(instance);
  Ctl3dRegister(instance);
  Ctl3dAutoSubclass(instance);

  if (!AllocateZeroed(ScreenFontCache, kFontCacheSize) ||
      !AllocateZeroed(PrinterFontCache, kFontCacheSize) ||
      !AllocateZeroed(FaceTable, kFaceTableSize))
    return FailStart(kOutOfMemoryString);

  gSwapFatalPrologue = RemoveSplash;
  InitSwapMemory("", instance, RecoveryPoint, 0);
  TabsBitmap = LoadBitmap(instance, "NX_TABS");
  ReverseCursor = LoadCursor(instance, "REV_CUR");

  if (!_getcwd(LastDirectory, sizeof LastDirectory)) LastDirectory[0] = 0;
  WritePrivateProfileString("Noctil", "New Dir", LastDirectory, SettingsFile);
  ReadSettings();
  LoadMenus();

  char title[kStringSize];
  LoadText(kProductTitleString, title, sizeof title, "Noctil");
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (gSettings.mainWindowMaximized) style |= WS_MAXIMIZE;
  FrameWindow =
      CreateWindow(gFrameClassName, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                   CW_USEDEFAULT, HWND(), NoDocumentMenu, instance, nullptr);
  if (!FrameWindow) return FailStart(kWindowCreationString);

  if (!AllocateZeroed(SpareContextBlock, kContextBlockSize) ||
      !AllocateZeroed(SpareHeaderBlock, kHeaderBlockSize)) {
    RemoveSplash();
    if (SpareContextBlock) GlobalFree(SpareContextBlock);
    SpareContextBlock = HGLOBAL();
    return FailStart(kOutOfMemoryString);
  }
  UpdateCommandStates();

  if (showCommand == SW_SHOWNORMAL && gSettings.mainWindowMaximized) showCommand = SW_SHOWMAXIMIZED;
  ShowWindow(FrameWindow, showCommand);
  if (gSettings.alwaysOnTop)
    SetWindowPos(FrameWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  FrameAccelerators = LoadAccelerators(instance, gFrameClassName);
  char name[kStringSize];
  LoadText(kNavigatorAcceleratorString, name, sizeof name, "Noctil_ret");
  NavigatorAccelerators = LoadAccelerators(instance, name);
  InitFileEngine();
  if (gSettings.lineLeftMargin >= 0 && gSettings.lineLeftMargin <= 255)
    gNewLineDefaults.leftMargin = static_cast<BYTE>(gSettings.lineLeftMargin);
  if (gSettings.lineRightMargin >= 0 && gSettings.lineRightMargin <= 255)
    gNewLineDefaults.rightMargin = static_cast<BYTE>(gSettings.lineRightMargin);

  MarkAllCommandsAvailable();
  RemoveSplash();
  SetToolbarButtonState(kTabLeftCommand, kButtonDown);
  SetToolbarButtonState(kAlignLeftCommand, kButtonDown);
  return 1;
}
