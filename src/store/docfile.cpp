// Opening and closing document files (see docfile.h): the open with its
// header check and password questions, the in-memory header of a results
// window, the page texts, shutdown, and the directory helpers.
#include "store/docfile.h"

#include <algorithm>
#include <cstring>

#include "kernel.h"
#include "report/export_output.h"
#include "report/progress_window.h"
#include "search/doc_history.h"
#include "search/sort_work.h"
#include "search/word_index.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/querybar.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "store/charutil.h"
#include "store/dates.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/window_tables.h"
#include "view/docwindow.h"

// Opens, creates and closes document files, keeping the current header as raw bytes in HeaderArea,
// read and changed by offset. OpenDocFile runs the shared open, the header read, the signature
// check and the password questions in that order, each relying on header bytes the earlier steps
// set. Failure travels as text in MessageText: if any is there when the checks end, the file is
// closed again. CreateNewDocFile instead builds a header in memory for an empty file.
// InitFileEngine prepares the record cache and CloseFileEngine releases it.
std::array<BYTE, kHeaderAreaSize> HeaderArea{};
WORD ResultsWindowFlag = 0;

int ChosenAccessMode = 1;
int ActiveAccessMode = 1;
// PromptDocPassword sets 0 when changes are allowed, 1 for read-only and 2 when the password was
// not accepted.
int ReadOnlyState = 1;
// When nonzero, the question about the change password is skipped and bit 0 is added to
// PromptDocPassword's result.
BOOL ReadOnlyRequest = 0;
BOOL NetworkLocking = 0;
BOOL NetworkEditFlag = 0;
// 0 for no open error, 2 when the path does not exist, 13 when it exists but cannot be opened. For
// 13 the user has already seen a message box.
int OpenErrorKind = 0;
HGLOBAL FilePageHeaderText = HGLOBAL();
HGLOBAL FilePageFooterText = HGLOBAL();
DWORD FreeDiskSpace = 0;
char CurrentDirectory[kCurrentDirectorySize] = {};
char CurrentDriveLetter = 0;
char StartDirectory[kCurrentDirectorySize] = {};
PasswordFieldKey DocPasswordKey{};

namespace {

constexpr char kDosSignature[7] = {'N', 'o', 'c', 't', 'i', 'l', 0};
constexpr int kPasswordEntrySize = 9;
constexpr DWORD kMinFreeDiskBytes = 1628;

// String ids of the messages of this file.
constexpr UINT kIdsProductName = 8;
constexpr UINT kIdsTempPrefix = 9;
constexpr UINT kIdsChangePasswordQuestion = 10;
constexpr UINT kIdsChangePasswordCaption = 11;
constexpr UINT kIdsWrongChangePassword = 12;
constexpr UINT kIdsWrongPasswordCaption = 13;
constexpr UINT kIdsDiskFull = 59;
constexpr UINT kIdsOpenFileCaption = 1200;
constexpr UINT kIdsBadDirectory = 9000;
constexpr UINT kIdsInvalidPassword = 9003;
constexpr UINT kIdsNotFound = 9020;
constexpr UINT kIdsNotDocFile = 9021;
constexpr UINT kIdsPasswordTemplate = 22707;
constexpr UINT kIdsReadOnlyOpened = 22708;
constexpr UINT kIdsFileInUse = 22984;
constexpr UINT kIdsNeedsNewerVersion = 25063;

// The typed password, 8 characters and the terminator.
BYTE gPasswordEntry[kPasswordEntrySize] = {};
// The mode that ActiveAccessMode falls back to when an open fails.
int gRememberedAccessMode = 1;

struct StringBuffer {
  char text[256];
};

// Returns the text by value, so a caller can hold a message and its caption at once. An id that
// cannot be loaded gives an empty string, and text beyond 255 characters is cut.
StringBuffer LoadText(UINT id) {
  StringBuffer s{};
  LoadString(platform::ProgramInstance(), id, s.text, sizeof s.text);
  return s;
}

void CloseProgressWindow() {
  if (ProgressWindow) {
    DestroyWindow(ProgressWindow);
    // Clearing the handle lets the password loop call this on each round without destroying the
    // window twice.
    ProgressWindow = HWND();
  }
}

void StopSoundBeep() {
  if (gSettings.stopSound) MessageBeep(0);
}

void ClearPasswordEntry() {
  // Writing through volatile keeps the compiler from dropping the clearing as a store that nobody
  // reads.
  volatile BYTE* p = gPasswordEntry;
  for (int i = 0; i < kPasswordEntrySize; ++i) p[i] = 0;
}

bool SameTextIgnoringCase(LPCSTR a, LPCSTR b) {
  return lstrcmpi(a, b) == 0;
}

void ApplyShareMode() {
  ActiveAccessMode = ChosenAccessMode;
}

void NormaliseDateSettings(BYTE* h) {
  FileSettings s;
  s.dateSeparator = h[35];
  s.dateOrder = h[36];
  s.dateCode = h[37];
  DateDefaults defaults;
  defaults.code = static_cast<BYTE>(gSettings.dateCode);
  defaults.separator = static_cast<BYTE>(gSettings.dateSeparator);
  defaults.order = static_cast<BYTE>(gSettings.dateOrder);
  NormaliseDateCode(s, defaults);
  h[35] = s.dateSeparator;
  h[36] = s.dateOrder;
  h[37] = s.dateCode;
  // Offset 203 is the right margin, which LoadFileDefaults also sets to 96 by default; zero is
  // taken as not set.
  if (h[203] == 0) h[203] = 96;
}

// Changes only the header in memory. h must be HeaderBuffer(), because SetHeaderByte writes there
// whatever h is.
void NormaliseDosHeader(BYTE* h) {
  SetHeaderByte(header_field::kVersion, static_cast<BYTE>(kDosVersion & 0xFF));
  SetHeaderByte(header_field::kVersion + 1, static_cast<BYTE>(kDosVersion >> 8));
  ClearDosHeaderBytes(std::span<BYTE>(h, kDocHeaderSize));
  lstrcpyn(reinterpret_cast<char*>(h + header_field::kFaceName), gSettings.fontIndexFace, 32);
  h[header_field::kPointSize] = 9;
  // The old date code is tested before it is replaced. 'R' turns into code 'N', order 2 and a dot;
  // other codes give way to the user's own three date settings.
  if (h[37] == 'R') {
    h[37] = 'N';
    h[36] = 2;
    h[35] = '.';
  } else {
    h[37] = static_cast<BYTE>(gSettings.dateCode);
    h[36] = static_cast<BYTE>(gSettings.dateOrder);
    h[35] = static_cast<BYTE>(gSettings.dateSeparator);
  }
  h[header_field::kSecondSpecial] = ':';
}

// TRUE only after OK. PromptDocPassword does not look at the result: after Cancel the entry is
// still cleared and is compared as an empty password.
BOOL ShowPasswordDialog() {
  StringBuffer name = LoadText(kIdsPasswordTemplate);
  int result = DialogBox(platform::ProgramInstance(), name.text, FrameWindow, GETPWMSGPROC);
  return result == 1;
}

}  // namespace

void CenterOverFrameWindow(HWND dialog) {
  RECT frame{}, box{};
  if (FrameWindow) {
    GetWindowRect(FrameWindow, &frame);
  } else {
    frame = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  GetWindowRect(dialog, &box);
  int w = box.right - box.left, h = box.bottom - box.top;
  // For a frame at left 100 and 800 wide, a 300 wide dialog gets x = 100 + (800 - 300) / 2 = 350.
  // A dialog wider than the frame can come out negative, which the max below turns into 0.
  int x = frame.left + ((frame.right - frame.left) - w) / 2;
  int y = frame.top + ((frame.bottom - frame.top) - h) / 2;
  SetWindowPos(dialog, HWND(), std::max(0, x), std::max(0, y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The document header starts kHeaderBufferOffset bytes into HeaderArea, so an offset into a
// window's copy of the area needs the same addition, as in RestoreQueryOptions.
BYTE* HeaderBuffer() {
  return HeaderArea.data() + kHeaderBufferOffset;
}

BYTE HeaderByte(std::size_t offset) {
  // Reading past the header gives 0 and writing there is dropped, so a bad offset cannot touch
  // neighbouring memory.
  return offset < kDocHeaderReadSize ? HeaderBuffer()[offset] : 0;
}

void SetHeaderByte(std::size_t offset, BYTE value) {
  if (offset < kDocHeaderReadSize) HeaderBuffer()[offset] = value;
}

DWORD HeaderDword(std::size_t offset) {
  // All four bytes have to fit, so the last usable offset is kDocHeaderReadSize - 4.
  if (offset + 4 > kDocHeaderReadSize) return 0;
  const BYTE* p = HeaderBuffer() + offset;
  // The low byte comes first: 78 56 34 12 in hex reads as 0x12345678. Going byte by byte also
  // avoids any need for alignment.
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

void SetHeaderDword(std::size_t offset, DWORD value) {
  if (offset + 4 > kDocHeaderReadSize) return;
  for (std::size_t i = 0; i < 4; ++i)
    HeaderBuffer()[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// Has to run again whenever the header buffer is replaced, or dates would keep the previous
// document's format.
void ApplyFileDateSettings() {
  gDateSettings.separator = HeaderByte(header_field::kDateSeparator);
  gDateSettings.order = HeaderByte(header_field::kDateOrder);
  gDateSettings.code = HeaderByte(header_field::kDateCode);
}

// The result is signed, so a high byte of 0x80 or more gives a negative version, which passes the
// upper limit in CheckDocSignature.
SHORT DocVersion() {
  return static_cast<SHORT>(HeaderByte(header_field::kVersion) |
                            (HeaderByte(header_field::kVersion + 1) << 8));
}

void InitFileEngine() {
  DocFilePath[0] = 0;
  AllocRecordCache();
  if (StartDirectory[0]) EnterDirectory(StartDirectory);
  // A failed EnterDirectory leaves an error text behind. Left uncleared, it would make the next
  // document open fail, since ReadAndCheckDocHeader treats any message as an error.
  ClearMessageText();
  if (!_getcwd(CurrentDirectory, kCurrentDirectorySize)) CurrentDirectory[0] = 0;
  DocPasswordKey = gPasswordFieldKey;
  // _getdrive counts from 1 for A, so drive 3 gives 'C'. A letter already set by ChangeDirectory
  // is kept.
  if (!CurrentDriveLetter) CurrentDriveLetter = static_cast<char>('A' + _getdrive() - 1);
}

// A failed open returns 0, not HFILE_ERROR, because ReadAndCheckDocHeader turns each failure into
// 0.
HFILE OpenDocFile() {
  if (NetworkMode) {
    ChosenAccessMode = 1;
    ActiveAccessMode = 1;
    gRememberedAccessMode = 1;
  }
  HFILE handle = ReadAndCheckDocHeader(0);
  DocFileHandle = handle;
  if (MessageText[0]) ShowErrorBox(MessageText);
  return handle;
}

HFILE ReadAndCheckDocHeader(int mode) {
  (void)mode;
  OpenErrorKind = 0;
  // PromptDocPassword overwrites ReadOnlyState, so the old value is kept here for the paths that
  // give up on the file.
  int rememberedReadOnly = ReadOnlyState;
  CloseIndexFiles();
  // The value 2 stops the open from showing the not-found text itself; OpenDocFile shows it later,
  // and it would otherwise appear twice.
  HFILE handle = OpenDocFileShared(DocFilePath, 2);
  if (handle != HFILE_ERROR) {
    HFILE previous = DocFileHandle;
    // The header read takes no handle argument, so the new file has to be the current one first.
    DocFileHandle = handle;
    NetworkLocking = NetworkMode && (ActiveAccessMode == 1 || ActiveAccessMode == 5);
    DocumentStartPos = 0;
    LONG length = _llseek(handle, 0, FILE_END);
    // A failed seek returns -1 and counts as length 0.
    DocFileLength = length > 0 ? static_cast<DWORD>(length) : 0;
    int got = ReadDocHeader();
    // The DOS signature is compared before the signature check upper-cases
    // byte 3, which would otherwise turn "Noctil" into "NocTil".
    bool dos = got >= static_cast<int>(kDocHeaderSize) &&
               std::memcmp(HeaderBuffer(), kDosSignature, sizeof kDosSignature) == 0;
    // A file too short for a full header is not tested for a signature and ends up as not a
    // document.
    int signature = got >= static_cast<int>(kDocHeaderSize) ? CheckDocSignature() : 0;
    if (signature == 0 && !dos) {
      StopSoundBeep();
      StringBuffer text = LoadText(kIdsNotDocFile);
      StringBuffer caption = LoadText(kIdsProductName);
      MessageBox(FrameWindow, text.text, caption.text, MB_OK | MB_ICONEXCLAMATION);
      _lclose(handle);
      DocFileHandle = previous == handle ? 0 : 0;
      ReadOnlyState = rememberedReadOnly;
      ActiveAccessMode = gRememberedAccessMode;
      return 0;
    }
    // Signature 2 skips the password step: CheckDocSignature has already set the newer-version
    // text, and that ends the open further down.
    if (signature == 1 || dos) {
      int state = PromptDocPassword();
      // Only bit 1 means refusal. A result of 1 is a read-only open and goes on to reset the
      // caches for the new file.
      if (state & 2) {
        SetMessageText(LoadText(kIdsInvalidPassword).text);
      } else {
        ResetFileCaches(0);
      }
    }
    // This comes after the password step on purpose: with NetworkMode on, an active mode below 3
    // is read-only even if the change password was given.
    if (NetworkMode && ActiveAccessMode < 3) {
      ReadOnlyState = 1;
      ReadOnlyWindow = 1;
    }
    NetworkEditFlag = 0;
  }
  // Common exit for a failed open, a refused password and a file from a newer version. The modes
  // saved earlier are put back and the handle, if there is one, is closed.
  if (MessageText[0]) {
    ActiveAccessMode = gRememberedAccessMode;
    // For kind 13 the message box has already been shown, so the text is dropped to keep
    // OpenDocFile from showing it again.
    if (OpenErrorKind == 13) ClearMessageText();
    ReadOnlyState = rememberedReadOnly;
    if (handle != HFILE_ERROR) _lclose(handle);
    DocFileHandle = 0;
    return 0;
  }
  NetworkLocking = NetworkMode && (ActiveAccessMode == 1 || ActiveAccessMode == 5);
  return handle;
}

HFILE OpenDocFileShared(LPCSTR path, int quiet) {
  // The chosen mode becomes active even if the open then fails; ReadAndCheckDocHeader undoes that.
  ApplyShareMode();
  // The handle is read-only, and other programs may go on reading and writing the file meanwhile.
  HFILE handle = _lopen(path, OF_READ | OF_SHARE_DENY_NONE);
  if (handle != HFILE_ERROR) return handle;
  // The path goes in first, so the reason appended below reads as a continuation of it.
  SetMessageText(path);
  if (_access(path, 0) == 0) {
    OpenErrorKind = 13;
    CloseProgressWindow();
    AppendMessageText(LoadText(kIdsFileInUse).text);
    // Room for four characters and the terminator: a caption text of "Open file" would show as
    // "Open".
    char caption[5] = {};
    lstrcpyn(caption, LoadText(kIdsOpenFileCaption).text, sizeof caption);
    StopSoundBeep();
    MessageBox(HWND(), MessageText, caption, MB_OK | MB_ICONEXCLAMATION);
  } else {
    OpenErrorKind = 2;
    AppendMessageText(LoadText(kIdsNotFound).text);
    if (quiet != 2) ShowErrorBox(MessageText);
  }
  return HFILE_ERROR;
}

int ReadDocHeader() {
  BYTE* h = HeaderBuffer();
  // Zeroing first means that fields beyond the end of a short file read as 0 and not as the
  // previous document's values.
  std::memset(h, 0, kDocHeaderReadSize);
  LockDocHeader();
  BYTE raw[kDocHeaderReadSize] = {};
  int got = ReadDocFileRawAt(0, raw, static_cast<int>(kDocHeaderReadSize));
  UnlockDocHeader();
  if (got > 0) std::memcpy(h, raw, static_cast<std::size_t>(got));
  // A read error is reported as no bytes, which the caller treats like a file that is too short.
  if (got < 0) got = 0;
  // Lower case is accepted because CheckDocSignature, which upper-cases this byte, runs only after
  // this method.
  if (h[3] == 'W' || h[3] == 'w') {
    NormaliseDateSettings(h);
    h[header_field::kSecondSpecial] = SecondSpecialChar(h[header_field::kFieldChar]);
    if (HeaderDword(header_field::kDocStartCount) == 0) h[header_field::kIndexFlags] &= ~1u;
  } else if (h[3] == kDosHeaderMark) {
    NormaliseDosHeader(h);
  }
  // A header without a field character gets '[', the same fallback as the "Field" setting in
  // LoadFileDefaults.
  if (h[header_field::kFieldChar] == 0) h[header_field::kFieldChar] = '[';
  FuzzyToggle = h[header_field::kFuzzyDefault] ? 1 : 0;
  ApplyFileDateSettings();
  if (h[header_field::kScrambled]) {
    // Only the chain head is unscrambled, in place. Its offset in the buffer is also its file
    // position, since the header was read from position 0.
    UnscrambleFileBytes(std::span<BYTE>(h + kChainHeadPos, kChainHeadSize), kChainHeadPos);
  }
  return got;
}

// Returns 0 for a foreign file, 1 for a usable one and 2 for a version above kCurrentDocVersion,
// with the message already set.
int CheckDocSignature() {
  BYTE* h = HeaderBuffer();
  h[3] = static_cast<BYTE>(UpperChar(h[3]));
  if (std::memcmp(h, "qelWi", 5) != 0) return 0;
  // The older "qelWin" form is given a fixed version and rewritten as "qelWiS" in memory, so later
  // code sees one form. The version must be in place before the password step, which passes
  // DocVersion() to StoredPasswordForm.
  if (h[5] == 'n') {
    SetHeaderByte(header_field::kVersion, static_cast<BYTE>(kOldWindowsVersion & 0xFF));
    SetHeaderByte(header_field::kVersion + 1, static_cast<BYTE>(kOldWindowsVersion >> 8));
    h[5] = 'S';
    return 1;
  }
  if (h[5] == 'S') {
    if (DocVersion() <= kCurrentDocVersion) return 1;
    SetMessageText(LoadText(kIdsNeedsNewerVersion).text);
    return 2;
  }
  return 0;
}

// XOR undoes itself: 0x41 with key byte 0x5A gives 0x1B, and 0x1B with 0x5A gives 0x41 again.
// Calls therefore have to come in pairs, or the header is left in the wrong form.
void XorPasswordFields() {
  BYTE* h = HeaderBuffer();
  if (!h[header_field::kAccessPasswordFlag] && !h[header_field::kChangePasswordFlag]) return;
  for (std::size_t i = 0; i < DocPasswordKey.size(); ++i) {
    h[header_field::kChangePassword + i] ^= DocPasswordKey[i];
  }
}

// Writes kPasswordSize bytes back whatever the length passed in, so the buffer must have that much
// room. The input ends at the first zero byte: "abc" followed by zeros is taken as three
// characters.
void NormalisePassword(BYTE* text, int length) {
  int n = std::clamp(length, 0, static_cast<int>(kPasswordSize));
  int typed = 0;
  while (typed < n && text[typed]) ++typed;
  std::string_view view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(typed));
  PasswordField stored = StoredPasswordForm(view, DocVersion());
  std::memcpy(text, stored.data(), kPasswordSize);
}

BOOL ComparePassword8(const BYTE* a, const BYTE* b) {
  return std::memcmp(a, b, kPasswordSize) == 0;
}

// Returns ReadOnlyState with bit 0 added for a read-only request. A refusal combined with such a
// request gives 2 | 1 = 3, which the caller still sees as refused through bit 1.
int PromptDocPassword() {
  BYTE* h = HeaderBuffer();
  const bool access = h[header_field::kAccessPasswordFlag] != 0;
  const bool change = h[header_field::kChangePasswordFlag] != 0;
  ReadOnlyState = 0;
  // Nothing to ask when there is no password, or when only changes are protected and the user
  // wants to read anyway.
  if (!access && (!change || ReadOnlyRequest)) return ReadOnlyState | (ReadOnlyRequest ? 1 : 0);
  if (!access) {
    CloseProgressWindow();
    StringBuffer text = LoadText(kIdsChangePasswordQuestion);
    StringBuffer caption = LoadText(kIdsChangePasswordCaption);
    if (MessageBox(FrameWindow, text.text, caption.text, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      // Declining to enter the change password still opens the document, but read-only.
      ReadOnlyState = 1;
      return ReadOnlyState | (ReadOnlyRequest ? 1 : 0);
    }
  }
  for (;;) {
    // Each round starts as refused, so only a match or an explicit choice below can grant access.
    ReadOnlyState = 2;
    ClearPasswordEntry();
    CloseProgressWindow();
    ShowPasswordDialog();
    NormalisePassword(gPasswordEntry, static_cast<int>(kPasswordSize));
    XorPasswordFields();
    bool again = false;
    if (change) {
      // The change password is tried first and gives full rights even when an access password is
      // set too.
      if (ComparePassword8(gPasswordEntry, h + header_field::kChangePassword)) {
        ReadOnlyState = 0;
      } else if (!access) {
        StopSoundBeep();
        StringBuffer text = LoadText(kIdsWrongChangePassword);
        StringBuffer caption = LoadText(kIdsWrongPasswordCaption);
        if (MessageBox(FrameWindow, text.text, caption.text, MB_OKCANCEL | MB_ICONQUESTION) ==
            IDOK) {
          // Puts the fields back into their stored form before the next round, which applies the
          // XOR again.
          XorPasswordFields();
          again = true;
        } else {
          // Giving up on the change password still allows reading, because this document has no
          // access password.
          ReadOnlyState = 1;
        }
      } else if (ComparePassword8(gPasswordEntry, h + header_field::kAccessPassword)) {
        StringBuffer text = LoadText(kIdsReadOnlyOpened);
        StringBuffer caption = LoadText(kIdsProductName);
        MessageBox(FrameWindow, text.text, caption.text, MB_OK | MB_ICONINFORMATION);
        ReadOnlyState = 1;
      } else {
        StopSoundBeep();
        ReadOnlyState = 2;
      }
    } else if (ComparePassword8(gPasswordEntry, h + header_field::kAccessPassword)) {
      ReadOnlyState = 0;
    }
    ClearPasswordEntry();
    if (!again) break;
  }
  // Evens out the XOR of the last round, so the header leaves with the password fields as they
  // came in.
  XorPasswordFields();
  return ReadOnlyState | (ReadOnlyRequest ? 1 : 0);
}

BOOL GETPWMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterOverFrameWindow(dialog);
      char shown[kDocFilePathSize];
      ShortenPathForDisplay(DocFilePath, shown, sizeof shown);
      SetDlgItemText(dialog, 103, shown);
      SendDlgItemMessage(dialog, 101, EM_LIMITTEXT, kPasswordSize, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        char typed[kPasswordEntrySize] = {};
        GetDlgItemText(dialog, 101, typed, sizeof typed);
        // Clears all nine bytes before eight are copied, so the terminator stays in place. The
        // local copy is then wiped before the dialog ends.
        ClearPasswordEntry();
        std::memcpy(gPasswordEntry, typed, kPasswordSize);
        std::memset(typed, 0, sizeof typed);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

void ResetFileCaches(BOOL keepQuery) {
  // Needed when another file is opened or created, since cached records belong to the previous
  // one.
  if (!keepQuery) ResetQueryAndRecordCache();
  ResetDocHistory();
  GetFreeDiskSpace();
  FarSortAreaStart = FarSortBlockSize;
}

// Any existing file at the path is deleted, and the result is an empty file opened for reading
// only. On failure ActiveAccessMode stays 4.
HFILE CreateAndOpenFile(LPCSTR path) {
  ActiveAccessMode = 4;
  _unlink(path);
  HFILE created = _lcreat(path, 0);
  if (created == HFILE_ERROR) return HFILE_ERROR;
  _lclose(created);
  HFILE handle = _lopen(path, OF_READ | OF_SHARE_DENY_NONE);
  DocFileLength = 0;
  NetworkEditFlag = 0;
  NetworkLocking = 0;
  return handle;
}

// Lays the user's "File Defaults" settings over the header in memory, replacing what is there, so
// the header must be filled in first. Keys that are absent get the fallback given with each one.
void LoadFileDefaults() {
  BYTE* h = HeaderBuffer();
  const char* file = SettingsFile;
  const char* section = "File Defaults";
  auto number = [&](const char* key, int fallback) {
    // Values are cut to one byte: a setting of 300 is stored as 44.
    return static_cast<BYTE>(GetPrivateProfileInt(section, key, fallback, file));
  };
  auto text = [&](const char* key, const char* fallback, char* out, int size) {
    GetPrivateProfileString(section, key, fallback, out, size, file);
  };
  char buffer[64];
  text("Font", gSettings.fontIndexFace, buffer, 32);
  // Clearing the whole field first keeps the tail of a longer old name from remaining behind a
  // shorter one.
  std::memset(h + header_field::kFaceName, 0, 32);
  lstrcpyn(reinterpret_cast<char*>(h + header_field::kFaceName), buffer, 32);
  h[164] = number("Point Size", gSettings.fontSize);
  int style = (gSettings.bold ? kStyleBold : 0) | (gSettings.italic ? kStyleItalic : 0) |
              (gSettings.underline ? kStyleUnderline : 0) |
              (gSettings.strikeout ? kStyleStrikeOut : 0);
  h[163] = number("Style", style);
  h[20] = number("Show All", 1);
  h[31] = number("Case Sensitive", 1);
  h[153] = number("Data Entry", 1);
  // This field is four bytes wide, offsets 85 to 88, unlike the single-byte settings around it.
  SetHeaderDword(85, GetPrivateProfileInt(section, "Field Char", 1, file));
  h[154] = number("Field", '[');
  h[12] = number("Colors", 15);
  h[161] = number("Add", 2);
  h[202] = number("Indent", 0);
  h[201] = number("Left Margin", 0);
  h[203] = number("Right Margin", 96);
  text("Order of date", "MDY", buffer, sizeof buffer);
  BYTE first = static_cast<BYTE>(UpperChar(static_cast<BYTE>(buffer[0])));
  // Only the first letter counts: "DMY" gives 1, "YMD" gives 3, and anything else, even an empty
  // text, gives 2.
  h[36] = first == 'D' ? 1 : first == 'Y' ? 3 : 2;
  text("Date code", "N", buffer, sizeof buffer);
  h[37] = static_cast<BYTE>(buffer[0]);
  text("Date separator", "-", buffer, sizeof buffer);
  h[35] = static_cast<BYTE>(buffer[0]);
  text("Day format", "L", buffer, sizeof buffer);
  if (buffer[0] == 'L') {
    h[15] |= kLongDayFormat;
  } else {
    h[15] &= static_cast<BYTE>(~kLongDayFormat);
  }
  // The two stamp bits exclude each other: 0 clears both, 1 and 2 set one and clear the other.
  // Other numbers leave the bits as they were. An absent key counts as 0, which removes the second
  // format set by CreateNewDocFile.
  int stamp = static_cast<int>(GetPrivateProfileInt(section, "Time Stamp", 0, file));
  if (stamp == 0) {
    h[15] &= static_cast<BYTE>(~(kTimeStampFirstFormat | kTimeStampSecondFormat));
  } else if (stamp == 1) {
    h[15] = static_cast<BYTE>((h[15] & ~kTimeStampSecondFormat) | kTimeStampFirstFormat);
  } else if (stamp == 2) {
    h[15] = static_cast<BYTE>((h[15] & ~kTimeStampFirstFormat) | kTimeStampSecondFormat);
  }
}

// The file on disk stays empty here; the header exists only in HeaderArea. Returns 0 if the file
// cannot be made, before the window flags and header change.
BOOL CreateNewDocFile(int mode) {
  (void)mode;
  HFILE handle = CreateAndOpenFile(DocFilePath);
  if (handle == HFILE_ERROR) return 0;
  ResultsWindowFlag = 1;
  ReadOnlyState = 0;
  ReadOnlyWindow = 0;
  DocFileHandle = handle;
  DocFileHeader header;
  header.settings = DefaultFileSettings();
  header.settings.version = kCurrentDocVersion;
  header.settings.dateOrder = static_cast<BYTE>(gSettings.dateOrder);
  header.settings.dateCode = static_cast<BYTE>(gSettings.dateCode);
  header.settings.dateSeparator = static_cast<BYTE>(gSettings.dateSeparator);
  header.settings.dateTimeFlags = static_cast<BYTE>(
      (header.settings.dateTimeFlags & ~(kTimeStampFirstFormat | kLongDayFormat)) |
      kTimeStampSecondFormat);
  header.pageMargins = {16, 16, 20, 20};
  header.exportSettings = {0, 0, 0, 1};
  header.runningNumber = 1;
  // With no records yet, the last record is the chain head itself and the next one goes to the
  // first data position.
  header.lastRecordPos = kChainHeadPos;
  header.nextRecordPos = kFirstDataPos;
  auto bytes = EncodeDocFileHeader(header);
  BYTE* h = HeaderBuffer();
  std::memset(h, 0, kDocHeaderReadSize);
  std::memcpy(h, bytes.data(), bytes.size());
  h[kChainHeadPos + 8] = kOneRecordDocument;
  // Comes after the encoded header is copied in, so the user's file defaults win. The second
  // special character and the date settings below depend on the result and must follow.
  LoadFileDefaults();
  h[header_field::kSecondSpecial] = SecondSpecialChar(h[header_field::kFieldChar]);
  ApplyFileDateSettings();
  ResetFileCaches(0);
  return 1;
}

BOOL CreateDocFile() {
  return CreateNewDocFile(0);
}

void LoadHeaderFooterText() {
  struct Text {
    std::size_t posField, lengthField;
    HGLOBAL* block;
  };
  const Text texts[2] = {
      {header_field::kPageHeaderTextPos, header_field::kPageHeaderTextLength, &FilePageHeaderText},
      {header_field::kPageFooterTextPos, header_field::kPageFooterTextLength, &FilePageFooterText}};
  for (const Text& t : texts) {
    DWORD pos = HeaderDword(t.posField);
    // The length is a signed 16-bit value: bytes FF FF read as -1 and count as no text.
    int length =
        static_cast<SHORT>(HeaderByte(t.lengthField) | (HeaderByte(t.lengthField + 1) << 8));
    // The old text is freed before any check, so a document without one does not keep its
    // predecessor's. The handle must therefore not still be in use by another window's saved
    // context.
    if (*t.block) {
      GlobalFree(*t.block);
      *t.block = HGLOBAL();
    }
    // A position before the first data byte would lie in the header, so it is ignored.
    if (length <= 0 || pos < kFirstDataPos) continue;
    length = std::min(length, static_cast<int>(kMaxRecordData));
    std::vector<BYTE> raw(static_cast<std::size_t>(length));
    int got = ReadDocFileAt(pos, raw.data(), length);
    if (got <= 0) continue;
    // Leaves room for two characters per stored byte plus the terminator. After a short read only
    // the bytes that arrived are decoded.
    char decoded[2 * kMaxRecordData + 1];
    std::size_t n =
        DecodeRecordText(std::span<const BYTE>(raw.data(), static_cast<std::size_t>(got)),
                         std::span<char>(decoded, sizeof decoded));
    if (n == 0) continue;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n + 1));
    if (!block) continue;
    char* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, decoded, n);
    p[n] = 0;
    GlobalUnlock(block);
    *t.block = block;
  }
}

// Brings back just these six option bytes from the window's header copy; other header changes
// stay. Among them are "Show All" (20), "Case Sensitive" (31) and "Field" (154), as
// LoadFileDefaults stores them.
void RestoreQueryOptions() {
  if (!WindowHeaderCopy) return;
  const BYTE* saved = static_cast<const BYTE*>(GlobalLock(WindowHeaderCopy));
  if (!saved) return;
  if (GlobalSize(WindowHeaderCopy) >= kHeaderAreaSize) {
    for (std::size_t offset : {20u, 27u, 28u, 30u, 31u, 154u}) {
      SetHeaderByte(offset, saved[kHeaderBufferOffset + offset]);
    }
  }
  GlobalUnlock(WindowHeaderCopy);
}

void CloseOutputFile() {
  // Zero stands for no output file, so a second call closes nothing.
  if (ExportOutputFile) _lclose(ExportOutputFile);
  ExportOutputFile = 0;
  ExportOutputDestination = 0;
}

void CloseFileEngine() {
  CloseWorkFiles();
  // For a scrambled document the cached records are overwritten before the memory is given back.
  // This has to come before FreeRecordCache, and the smaller of the two sizes keeps the fill
  // inside the block.
  if (HeaderByte(header_field::kScrambled) && !RecordCache.block.empty()) {
    std::size_t n = std::min(RecordCache.capacity, RecordCache.block.size());
    std::fill_n(RecordCache.block.begin(), n, BYTE{0});
  }
  FreeRecordCache();
  CloseOutputFile();
  // Skips both 0 and HFILE_ERROR, which is -1.
  if (DocFileHandle > 0) _lclose(DocFileHandle);
  DocFileHandle = 0;
}

void ShortenPathForDisplay(LPCSTR path, LPSTR out, int size) {
  if (size <= 0) return;
  std::string_view p(path ? path : "");
  std::size_t lastSep = p.find_last_of("\\/");
  if (lastSep == std::string_view::npos) {
    lstrcpyn(out, path ? path : "", size);
    return;
  }
  std::string_view dir = p.substr(0, lastSep);
  // The name keeps its leading separator, so the parts can be joined without adding one.
  std::string_view name = p.substr(lastSep);
  std::size_t driveLen = dir.size() >= 2 && dir[1] == ':' ? 2 : 0;
  std::string_view dirPart = dir.substr(driveLen);
  std::string result;
  // "C:\DATA\REPORTS\JUNE\A.QEL" has a directory part of 18 characters and becomes
  // "C:\..\JUNE\A.QEL". "C:\DATA\A.QEL" has 5 and stays whole, as does a part of exactly 10.
  if (dirPart.size() > 10) {
    std::size_t prev = dirPart.find_last_of("\\/");
    std::string_view last = prev == std::string_view::npos ? dirPart : dirPart.substr(prev + 1);
    result.append(dir.substr(0, driveLen)).append("\\..\\").append(last).append(name);
  } else {
    result.append(p);
  }
  lstrcpyn(out, result.c_str(), size);
}

DWORD GetFreeDiskSpace() {
  char name[144];
  StringBuffer prefix = LoadText(kIdsTempPrefix);
  // Asking for a unique name also creates the file, so it is deleted below; the name then serves
  // only to find the drive. On failure the figure becomes 0, which CheckDiskSpace reports as a
  // full disk.
  if (GetTempFileName(0, prefix.text[0] ? prefix.text : "qel", 0, name) == 0) {
    FreeDiskSpace = 0;
    return 0;
  }
  _unlink(name);
  std::uint64_t bytes = platform::FreeDiskBytes(name);
  // Clamped to 32 bits: 5 GB free is stored as 4294967295 instead of wrapping to about 1 GB.
  FreeDiskSpace = static_cast<DWORD>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu));
  return FreeDiskSpace;
}

BOOL CheckDiskSpace() {
  // Tests the figure from the last GetFreeDiskSpace call, not the disk as it is now. A result of 1
  // means too little space.
  if (FreeDiskSpace >= kMinFreeDiskBytes) return 0;
  MessageBeep(0);
  ShowErrorBox(LoadText(kIdsDiskFull).text);
  return 1;
}

BOOL ChangeDirectory(LPCSTR path) {
  // Returns 0 both for an unchanged directory and for a failure. EnterDirectory tests for the same
  // path first, so it can report that case as success.
  if (!path || SameTextIgnoringCase(path, CurrentDirectory)) return 0;
  if (path[0] && path[1] == ':') {
    CheckDriveReady(path[0]);
    CurrentDriveLetter = static_cast<char>(UpperChar(static_cast<BYTE>(path[0])));
  }
  if (_chdir(path) != 0) {
    AppendMessageText(LoadText(kIdsBadDirectory).text);
    return 0;
  }
  // Stores the path as given, which may be relative; EnterDirectory replaces it with the full
  // path.
  lstrcpyn(CurrentDirectory, path, kCurrentDirectorySize);
  return 1;
}

BOOL EnterDirectory(LPCSTR path) {
  if (path && SameTextIgnoringCase(path, CurrentDirectory)) return 1;
  if (!ChangeDirectory(path)) return 0;
  if (!_getcwd(CurrentDirectory, kCurrentDirectorySize)) CurrentDirectory[0] = 0;
  return 1;
}
