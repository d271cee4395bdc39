// The export command (see export_command.h).
#include "report/export_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "commdlg.h"
#include "report/export_output.h"
#include "report/export_text.h"
#include "report/output_buffer.h"
#include "report/progress_window.h"
#include "report/report_commands.h"
#include "report/rtf_writer.h"
#include "search/engine_internal.h"
#include "search/search_engine.h"
#include "search/word_index.h"
#include "shell/command_dispatch.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/meter_spin.h"
#include "shell/open_document.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/stored_objects.h"
#include "view/docwindow.h"

// Asks for a target file and type in the save dialog, opens the file and writes the chosen
// documents to it as text, comma list or RTF. RunExportToFile sets up the target, then the
// progress dialog posts itself the start command and calls ExportDocuments, which walks the
// matches and pumps messages between them. The save dialog leaves its answers in gSave, while the
// separator lives in header bytes plus SeparatorText. StopRequested and DiskFullFlag carry a stop
// to the loops and writers. A report export opens the target first, runs the report next and opens
// the progress dialog last.
WORD ExportType = kExportText;
WORD StopRequested = 0;
// Set when a write exceeds the free space. It stays set for the rest of the run and is cleared by
// the next RunExportToFile, so later writes of the same export are refused as well.
BOOL DiskFullFlag = FALSE;
BOOL ExportDone = FALSE;
// Remaining space budget in bytes: taken once when the target is open, then reduced by each
// checked write instead of asking the drive again.
DWORD ExportFreeBytes = 0;
char ExportPath[kExportPathSize];
char SeparatorText[kSeparatorTextSize];
// TRUE when SeparatorText came from the settings dialog. It then takes precedence over the text
// stored in the document file, which is read through kSeparatorTextPos.
BOOL SeparatorTextTyped = FALSE;
HWND ExportProgressDialog;
BYTE ExportSelection = 0;
BYTE OutputSelection = 0;
// TRUE when the new documents continue the RTF group of an existing file. ExportDocuments then
// drops the freshly made header instead of writing it.
BOOL RtfAppendInto = FALSE;
// Hook for the selection dialog. While it is null, ExportSelectedDocuments behaves as if the user
// had cancelled.
BOOL (*ChooseExportSelection)(HWND owner) = nullptr;

namespace {

using namespace export_field;

constexpr char kSection[] = "Import Export";
constexpr char kReportTitle[] = "Export - Ausgewählter Report";
constexpr char kProductCaption[] = "Noctil";
constexpr DWORD kExportHelpContext = 1900;
constexpr int kEditName = 1152, kTypeList = 1136, kDirectory = 1088, kReadOnlyBox = 1040;
constexpr int kAppendBox = 1201, kSettingsButton = 1202, kSeparatorLabel = 1210, kHelpButton = 1038;
constexpr int kNoSeparator = 106, kBlankLine = 107, kPageBreak = 108, kAnsiBox = 109, kOwnText = 110;
constexpr int kSettingsHelp = 111, kSeparatorEdit = 112, kChooseFields = 113;
constexpr int kProgressPath = 102, kProgressCount = 103, kProgressMeter = 104;

// The state of one save dialog.
struct SaveDialogState {
  bool threeTypes = false;
  bool reportExport = false;
  // FALSE means append. OnSaveOk takes it from the append box, and OpenExportTarget decides by it
  // whether the old contents go.
  BOOL replace = TRUE;
  // The completed name as the user typed it (the dialog shows it
  // upper-cased); a new file is created under it.
  char typedPath[kExportPathSize] = "";
  // The window that shows the separator text while the mouse button is held on the label; null
  // when none is up.
  HWND popup;
};
SaveDialogState gSave;

// Values of the progress dialog's run.
struct RunState {
  bool running = false;
  // Set after the one run of this dialog, so that a further IDOK does not start the export again
  // on a closed target.
  bool ran = false;
  BYTE showAll = 0, imageOutput = 0;
  bool reportExport = false;
};
RunState gRun;

// The file the separator text belongs to: like the header values it
// lives as long as the file stays the current one.
char gSeparatorFile[kDocFilePathSize] = "";

// Compares without regard to case, and does nothing while the file is the same. Otherwise a text
// typed for one document file would be written between the documents of the next one.
void ForgetSeparatorOfOtherFile() {
  if (lstrcmpi(gSeparatorFile, DocFilePath) == 0) return;
  std::memset(SeparatorText, 0, sizeof SeparatorText);
  SeparatorTextTyped = FALSE;
  std::snprintf(gSeparatorFile, sizeof gSeparatorFile, "%s", DocFilePath);
}

void StopSoundBeep() {
  if (gSettings.stopSound) MessageBeep(0);
}

BYTE ScopeBits() { return HeaderByte(kScope); }

bool ValidSeparatorTextPos(DWORD pos) {
  return pos >= kChainHeadPos && pos < ChainEndOfData();
}

// Works on its own copy, so callers keep the spelling the user typed. The conversion follows the
// ANSI code page, which also covers umlauts.
std::string Upper(std::string s) {
  AnsiUpperBuff(s.data(), static_cast<UINT>(s.size()));
  return s;
}

bool IsDirectory(const std::string& ansiPath) {
  struct stat st {};
  const std::string native = platform::NativePath(ansiPath);
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The list resource as the common dialog's filter text.
std::string LoadTypeList(LPCSTR name) {
  std::string filter;
  HRSRC found = FindResource(ProgramInstanceHandle, name, RT_RCDATA);
  if (!found) return filter;
  HGLOBAL loaded = LoadResource(ProgramInstanceHandle, found);
  const char* data = static_cast<const char*>(LockResource(loaded));
  const DWORD size = SizeofResource(ProgramInstanceHandle, found);
  if (data) filter.assign(data, size);
  FreeResource(loaded);
  // Two NULs end the list, whatever the resource holds.
  filter.append(2, '\0');
  return filter;
}

// The filter holds pairs of description and pattern, each ended by NUL, with an empty string at
// the end. "RTF", "*.RTF", "" counts two strings and gives one entry. The walk needs the closing
// NULs that LoadTypeList appends: without them find would return npos, and npos + 1 would start
// again at 0.
int TypeCount(const std::string& filter) {
  int strings = 0;
  for (std::size_t at = 0; at < filter.size() && filter[at]; at = filter.find('\0', at) + 1) ++strings;
  return strings / 2;
}

// Maps the zero-based list index to a type. The long list runs text, comma list, RTF, the short
// one text, RTF, so index 1 means a comma list in one and RTF in the other. An index outside the
// list, such as CB_ERR, gives text.
WORD TypeOfEntry(bool threeTypes, int entry) {
  if (threeTypes) {
    switch (entry) {
      case 1: return kExportCsv;
      case 2: return kExportRtf;
      default: return kExportText;
    }
  }
  return entry == 1 ? kExportRtf : kExportText;
}

int ChosenEntry(HWND dialog) {
  return static_cast<int>(SendDlgItemMessage(dialog, kTypeList, CB_GETCURSEL, 0, 0));
}

// Appending is not offered for the third entry of the long list, which is RTF. In the short list
// the box stays enabled for both types.
void UpdateAppendBox(HWND dialog) {
  const int entry = ChosenEntry(dialog);
  EnableWindow(GetDlgItem(dialog, kAppendBox), !(gSave.threeTypes && entry == 2));
}

void RefreshLabel(HWND dialog) {
  if (gSave.reportExport && HeaderByte(kSeparatorDefined))
    SetDlgItemText(dialog, kSeparatorLabel, "Report");
  else
    ShowSeparatorLabel(dialog);
}

void DestroyPopup() {
  if (gSave.popup && IsWindow(gSave.popup)) DestroyWindow(gSave.popup);
  gSave.popup = HWND();
}

// Shows the separator text over its label. Line feeds and carriage returns are replaced by visible
// characters, because the static control would otherwise break the line instead of showing them.
void ShowSeparatorPopup(HWND dialog) {
  LoadSeparatorText();
  HWND label = GetDlgItem(dialog, kSeparatorLabel);
  // The label is emptied while the popup covers it; RefreshLabel puts its text back when the
  // button is released.
  SetWindowText(label, "");
  std::string shown;
  for (const char* p = SeparatorText; *p; ++p) {
    if (*p == '\n')
      shown += static_cast<char>(0xAE);
    else if (*p == '\r')
      shown += static_cast<char>(0xA9);
    else
      shown += *p;
  }
  RECT r{};
  GetWindowRect(label, &r);
  HDC dc = GetDC(label);
  SIZE extent{};
  GetTextExtentPoint(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
  ReleaseDC(label, dc);
  // The window is made a little larger than the text to leave room for the border: a text 60
  // pixels wide gets a window of 64.
  gSave.popup = CreateWindow("static", shown.c_str(), WS_POPUP | WS_BORDER | WS_VISIBLE | SS_CENTER,
                             r.left, r.top, extent.cx + 4, r.bottom - r.top + 2, dialog, HMENU(),
                             ProgramInstanceHandle, nullptr);
}

// The checks of OK; TRUE keeps the dialog open (the hook took the message).
BOOL OnSaveOk(HWND dialog) {
  char name[kExportPathSize] = "";
  GetDlgItemText(dialog, kEditName, name, sizeof name);
  // A pattern such as "*.TXT" is no file name; it goes on to the common dialog, which lists the
  // matching files.
  if (std::strstr(name, "*.")) return FALSE;
  char directory[kExportPathSize] = "";
  GetDlgItemText(dialog, kDirectory, directory, sizeof directory);
  std::string typed = name;
  // A drive letter or a leading slash marks a complete path. Any other name is joined to the
  // directory shown in the dialog, so that the checks below see the full path.
  const bool absolute = typed.size() > 1 && (typed[1] == ':' || typed[0] == '\\' || typed[0] == '/');
  if (!absolute) {
    typed = directory;
    // The directory is shown in the form of the file system that holds it.
    const char separator = typed.find('\\') == std::string::npos && typed.find('/') != std::string::npos ? '/' : '\\';
    if (!typed.empty() && typed.back() != '\\' && typed.back() != '/') typed += separator;
    typed += name;
  }
  // The search uses the upper-cased path. A file shown in a document window must not become the
  // target, since opening it could empty it under that window.
  if (FindDocumentWindow(Upper(typed).c_str())) {
    StopSoundBeep();
    MessageBox(dialog, "Speicherung in eine bereits geöffnete Datei nicht möglich", kProductCaption,
               MB_OK | MB_ICONINFORMATION);
    return TRUE;
  }
  // The current or the marked document is exported directly, without a search, so a query left
  // from before is emptied.
  if (ScopeBits() & (kExportCurrentBit | kExportMarkedBit)) {
    if (QueryText) QueryText[0] = 0;
  }
  gSave.replace = IsDlgButtonChecked(dialog, kAppendBox) ? FALSE : TRUE;
  std::string upper = Upper(name);
  int entry = ChosenEntry(dialog);
  // A name containing ".QEL" forces index 2, whatever the user had chosen. In the long list that
  // is RTF; in the short list TypeOfEntry turns it into text.
  if (upper.find(".QEL") != std::string::npos) {
    entry = 2;
    SendDlgItemMessage(dialog, kTypeList, CB_SETCURSEL, 2, 0);
    EnableWindow(GetDlgItem(dialog, kAppendBox), FALSE);
  }
  ExportType = TypeOfEntry(gSave.threeTypes, entry);
  if (ExportType == kExportText) SetHeaderByte(kSeparatorDefined, 1);
  const std::size_t slash = typed.find_last_of("\\/");
  const std::string last = slash == std::string::npos ? typed : typed.substr(slash + 1);
  // Only the last path part is looked at, so a dot in a directory name does not count as an
  // extension. "C:\A.B\BRIEF" becomes "C:\A.B\BRIEF.TXT"; the comma list also gets ".TXT".
  if (last.find('.') == std::string::npos) {
    const char* extension = ExportType == kExportRtf ? ".RTF" : ".TXT";
    typed += extension;
    upper += extension;
  }
  SetDlgItemText(dialog, kEditName, upper.c_str());
  if (gSave.replace) {
    if (!last.empty() && last[0] == '.') return FALSE;
    if (IsDirectory(typed)) return FALSE;
    // The existence check comes after the extension is added, so the question is about the file
    // that will really be written. "No" is the default button, and any answer but "Yes" returns to
    // the dialog.
    if (_access(typed.c_str(), 0) == 0) {
      const std::string text = Upper(typed) + "\r\nDatei bereits vorhanden.\r\n\r\n Bestehende Datei überschreiben ?";
      if (MessageBox(dialog, text.c_str(), "Export", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return TRUE;
    }
  }
  // Stored last, after the checks are passed. When an earlier return leaves it empty,
  // RunExportToFile takes the path of the common dialog instead.
  std::snprintf(gSave.typedPath, sizeof gSave.typedPath, "%s", typed.c_str());
  return FALSE;
}

// Opens the target: replace creates it empty, append goes to its end (for
// RTF into the group of the RTF that is there). Reports a failure.
bool OpenExportTarget() {
  const char* path = gSave.typedPath;
  RtfAppendInto = FALSE;
  HFILE file = HFILE_ERROR;
  if (gSave.replace) {
    _unlink(path);
    // The new file is closed at once and opened again below, because _lcreat takes no share mode
    // and the export wants the file exclusively.
    file = _lcreat(path, 0);
    if (file != HFILE_ERROR) _lclose(file);
  }
  file = _lopen(path, OF_READWRITE | OF_SHARE_EXCLUSIVE);
  if (file == HFILE_ERROR && !gSave.replace) file = _lcreat(path, 0);
  if (file == HFILE_ERROR) {
    StopSoundBeep();
    const std::string text = Upper(path) + "\r\nDie Exportdatei kann nicht angelegt werden.";
    MessageBox(FrameWindow, text.c_str(), "Fehler", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Leaves the file position at the end, which is where plain appending starts writing.
  LONG end = _llseek(file, 0, FILE_END);
  if (!gSave.replace && ExportType == kExportRtf && end > 0) {
    // An RTF file that is there keeps one group: the new documents go in
    // front of its closing brace.
    char head[6] = "";
    _llseek(file, 0, FILE_BEGIN);
    const UINT got = _lread(file, head, 5);
    // Only the last 512 bytes are searched. In a file of 1000 bytes the tail starts at 488; if it
    // ends with a brace, CR and LF, the brace is found at tail index 509, which is file position
    // 997.
    const LONG tailStart = std::max<LONG>(0, end - 512);
    char tail[512];
    _llseek(file, tailStart, FILE_BEGIN);
    const UINT n = _lread(file, tail, static_cast<UINT>(end - tailStart));
    LONG brace = -1;
    if (got == 5 && std::memcmp(head, "{\\rtf", 5) == 0 && n != static_cast<UINT>(HFILE_ERROR)) {
      for (LONG i = static_cast<LONG>(n) - 1; i >= 0; --i) {
        const char c = tail[i];
        if (c == '}') {
          brace = tailStart + i;
          break;
        }
        // Only white space and NULs may follow the closing brace. Any other character ends the
        // search, and the output is then simply put at the end of the file with its own header.
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t' && c != 0) break;
      }
    }
    if (brace >= 0) {
      RtfAppendInto = TRUE;
      // Writing starts on the brace itself and overwrites it. ExportDocuments writes a new one
      // after the last document, which keeps the group closed.
      end = brace;
    }
    _llseek(file, end, FILE_BEGIN);
  }
  ExportOutputFile = file;
  return true;
}

// Keeps the directory with its trailing slash and the type as a zero-based index. nFilterIndex
// counts from 1, so 2 is stored as 1, which RunExportToFile turns back into 2 at the next opening.
void SaveKeys(const OPENFILENAME& ofn, const char* typeKey) {
  std::string chosen = ofn.lpstrFile;
  const std::size_t slash = chosen.find_last_of("\\/");
  chosen = slash == std::string::npos ? "" : chosen.substr(0, slash + 1);
  WritePrivateProfileString(kSection, "Export Directory", chosen.c_str(), SettingsFile);
  char entry[16];
  std::snprintf(entry, sizeof entry, "%lu", static_cast<unsigned long>(ofn.nFilterIndex ? ofn.nFilterIndex - 1 : 0));
  WritePrivateProfileString(kSection, typeKey, entry, SettingsFile);
}

HWND ProgressOwner() { return CurrentDocWindow ? CurrentDocWindow : FrameWindow; }

int RunProgressDialog() {
  return DialogBox(ProgramInstanceHandle, "EXPRT", ProgressOwner(), ExportProgressDlgProc);
}

// The kind byte has three values: 0 is a blank line or a text, told apart by kSeparatorIsText, 1
// is no separator and 2 a page break. None of them counts until kSeparatorDefined is set.
bool IsSeparatorPageBreak() { return HeaderByte(kSeparatorDefined) && HeaderByte(kSeparatorKind) == 2; }
bool IsSeparatorBlankLine() {
  return HeaderByte(kSeparatorDefined) && HeaderByte(kSeparatorKind) == 0 && !HeaderByte(kSeparatorIsText);
}

}  // namespace

// Read from the settings file at each call, so a change made in the settings dialog takes effect
// at once. A missing entry or any value but 1 means that the separator text is converted to the
// OEM character set.
BOOL ExportAnsiFormat() { return GetPrivateProfileInt(kSection, "ANSI Format", 0, SettingsFile) == 1; }

// A typed text counts only if it is not empty. For a stored one it is enough that its position
// lies inside the document file; the text itself is not read here.
BOOL HasSeparatorText() {
  if (!HeaderByte(kSeparatorDefined) || !HeaderByte(kSeparatorIsText) || HeaderByte(kSeparatorKind) != 0)
    return FALSE;
  return SeparatorTextTyped ? SeparatorText[0] != 0 : ValidSeparatorTextPos(HeaderDword(kSeparatorTextPos));
}

// Does nothing when a text is already there, so a typed one is not overwritten. A caller that
// wants the stored text again has to clear SeparatorText[0] first.
void LoadSeparatorText() {
  if (SeparatorText[0]) return;
  std::memset(SeparatorText, 0, sizeof SeparatorText);
  const DWORD pos = HeaderDword(kSeparatorTextPos);
  if (!ValidSeparatorTextPos(pos)) return;
  BYTE head[2] = {};
  if (ReadDocFileRawAt(pos, head, 2) != 2) return;
  // The first of the two leading bytes is the length, and the text begins after both. The length
  // is cut so that the closing NUL fits into the buffer.
  const int length = std::min<int>(head[0], kSeparatorTextSize - 1);
  if (length > 0 && ReadDocFileRawAt(pos + 2, reinterpret_cast<BYTE*>(SeparatorText), length) != length)
    std::memset(SeparatorText, 0, sizeof SeparatorText);
  SeparatorText[kSeparatorTextSize - 1] = 0;
}

// Leaves the label as it is when no case applies, for example when kSeparatorLabelHold is set and
// there is no text to show.
void ShowSeparatorLabel(HWND dialog) {
  const char* text = nullptr;
  char lines[32];
  if (!HeaderByte(kSeparatorDefined) || HeaderByte(kSeparatorKind) == 1) {
    text = "Keine";
  } else if (HeaderByte(kSeparatorKind) == 2) {
    text = "Seitenumbruch";
  } else if (!HeaderByte(kSeparatorIsText)) {
    text = "Leerzeile";
  } else if (HasSeparatorText()) {
    text = "TEXT";
  } else if (!HeaderByte(kSeparatorLabelHold) && HeaderByte(kSeparatorLineCount)) {
    std::snprintf(lines, sizeof lines, "%d Zeilen ", HeaderByte(kSeparatorLineCount));
    text = lines;
  }
  // These types take no separator, so "Keine" replaces whatever the header says. The settings
  // button sets ExportType for a moment, which is why the label must be refreshed before the old
  // value returns.
  switch (ExportType) {
    case 3: case 4: case 5: case 6: case 7: case 9: case 11:
      text = "Keine";
      break;
    default:
      break;
  }
  if (text) SetDlgItemText(dialog, kSeparatorLabel, text);
}

// Hook of the common save dialog: TRUE means that the message is done with, FALSE passes it on to
// the common dialog. The type list uses FALSE, so that the dialog still applies the new filter
// after the append box was updated.
BOOL CALLBACK EXPORTHOOKPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterOverFrame(dialog, 25);
      ShowWindow(GetDlgItem(dialog, kReadOnlyBox), SW_HIDE);
      if (gSave.reportExport) {
        SetDlgItemText(dialog, kSeparatorLabel, "Report");
        EnableWindow(GetDlgItem(dialog, kSettingsButton), FALSE);
      }
      gSave.replace = TRUE;
      CheckDlgButton(dialog, kAppendBox, BST_UNCHECKED);
      RefreshLabel(dialog);
      UpdateAppendBox(dialog);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      if (gSave.popup || !HasSeparatorText()) return FALSE;
      // The coordinates are signed 16-bit values, as the mouse may be left of or above the client
      // area. They are turned into screen coordinates because GetWindowRect delivers the label in
      // those.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      ClientToScreen(dialog, &p);
      RECT r{};
      GetWindowRect(GetDlgItem(dialog, kSeparatorLabel), &r);
      if (!PtInRect(&r, p)) return FALSE;
      ShowSeparatorPopup(dialog);
      return TRUE;
    }
    case WM_LBUTTONUP:
      if (!gSave.popup) return FALSE;
      DestroyPopup();
      RefreshLabel(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = static_cast<int>(LOWORD(wParam));
      if (id == kTypeList) {
        UpdateAppendBox(dialog);
        return FALSE;
      }
      if (id == kSettingsButton) {
        const WORD saved = ExportType;
        const int entry = ChosenEntry(dialog);
        // CB_GETCURSEL returns -1 when nothing is selected; max turns that into 0.
        ExportType = gSave.threeTypes ? 0 : static_cast<WORD>(std::max(entry, 0));
        DialogBox(ProgramInstanceHandle, "EXPDEL", dialog, EXPDELMSGPROC);
        RefreshLabel(dialog);
        ExportType = saved;
        return TRUE;
      }
      if (id == kHelpButton) {
        if (HelpFilePath[0]) WinHelp(dialog, HelpFilePath, HELP_CONTEXT, kExportHelpContext);
        return TRUE;
      }
      if (id == IDCANCEL) {
        DestroyPopup();
        return FALSE;
      }
      if (id == IDOK) return OnSaveOk(dialog);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

BOOL CALLBACK EXPDELMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterOverFrame(dialog, 25);
      CheckDlgButton(dialog, kAnsiBox, ExportAnsiFormat() ? BST_CHECKED : BST_UNCHECKED);
      SendDlgItemMessage(dialog, kSeparatorEdit, EM_LIMITTEXT, kSeparatorTextSize - 1, 0);
      ShowWindow(GetDlgItem(dialog, kChooseFields), SW_HIDE);
      int checked = 0;
      if (!HeaderByte(kSeparatorDefined) || HeaderByte(kSeparatorKind) == 1) {
        checked = kNoSeparator;
      } else if (HeaderByte(kSeparatorKind) == 2) {
        checked = kPageBreak;
      } else if (!HeaderByte(kSeparatorIsText)) {
        checked = kBlankLine;
      } else if (HasSeparatorText()) {
        LoadSeparatorText();
        checked = kOwnText;
        SetDlgItemText(dialog, kSeparatorEdit, SeparatorText);
      }
      if (checked) CheckRadioButton(dialog, kNoSeparator, kOwnText, checked);
      EnableWindow(GetDlgItem(dialog, kSeparatorEdit), checked == kOwnText);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = static_cast<int>(LOWORD(wParam));
      switch (id) {
        case kNoSeparator:
        case kBlankLine:
        case kPageBreak:
          EnableWindow(GetDlgItem(dialog, kSeparatorEdit), FALSE);
          return TRUE;
        case kOwnText:
          EnableWindow(GetDlgItem(dialog, kSeparatorEdit), TRUE);
          SendDlgItemMessage(dialog, kSeparatorEdit, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
          SetFocus(GetDlgItem(dialog, kSeparatorEdit));
          return TRUE;
        case kSeparatorEdit:
          // Putting the caret into the edit field selects the own-text button, so the two cannot
          // disagree.
          if (HIWORD(lParam) == EN_SETFOCUS) CheckRadioButton(dialog, kNoSeparator, kOwnText, kOwnText);
          return FALSE;
        case kSettingsHelp:
          if (HelpFilePath[0]) WinHelp(dialog, HelpFilePath, HELP_CONTEXT, kExportHelpContext);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDOK: {
          SetHeaderByte(kScope, static_cast<BYTE>(HeaderByte(kScope) & ~0x80));
          SetHeaderByte(kSeparatorLineCount, 0);
          // Writes the defined flag and the kind together. A negative isText leaves the text flag
          // untouched, as for the page break, where HasSeparatorText already fails on the kind.
          auto set = [](BYTE kind, int isText) {
            SetHeaderByte(kSeparatorDefined, 1);
            SetHeaderByte(kSeparatorKind, kind);
            if (isText >= 0) SetHeaderByte(kSeparatorIsText, static_cast<BYTE>(isText));
          };
          if (IsDlgButtonChecked(dialog, kOwnText)) {
            char text[kSeparatorTextSize] = "";
            GetDlgItemText(dialog, kSeparatorEdit, text, sizeof text);
            // "Own text" with an empty field is stored as no separator, otherwise the header would
            // promise a text that does not exist.
            if (text[0]) {
              set(0, 1);
              std::memcpy(SeparatorText, text, sizeof SeparatorText);
              SeparatorText[kSeparatorTextSize - 1] = 0;
              SeparatorTextTyped = TRUE;
            } else {
              set(1, 0);
            }
          } else if (IsDlgButtonChecked(dialog, kPageBreak)) {
            set(2, -1);
            SetHeaderDword(kSeparatorTextPos, 0);
          } else if (IsDlgButtonChecked(dialog, kBlankLine)) {
            set(0, 0);
            SetHeaderDword(kSeparatorTextPos, 0);
          } else if (IsDlgButtonChecked(dialog, kNoSeparator)) {
            set(1, 0);
            SetHeaderDword(kSeparatorTextPos, 0);
          }
          WritePrivateProfileString(kSection, "ANSI Format",
                                    IsDlgButtonChecked(dialog, kAnsiBox) ? "1" : "0", SettingsFile);
          EndDialog(dialog, 1);
          return TRUE;
        }
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// Limits the result to what a DWORD can hold. Without this, 5 GB free would wrap round to 1 GB and
// stop a large export too early.
DWORD GetExportDiskFree() {
  const std::uint64_t bytes = platform::FreeDiskBytes(ExportPath);
  return static_cast<DWORD>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu));
}

// Returns the number of bytes written, and 0 when stopped, without a file, with nothing to write
// or after an error. With 100 bytes left, a block of 100 is written and one of 101 is refused
// whole, so no partial block is written for lack of space.
UINT WriteExportChecked(HFILE file, const void* data, DWORD length) {
  if (StopRequested || DiskFullFlag || !file || length == 0) return 0;
  if (length > ExportFreeBytes) {
    // The flags are set before the message box, because the box runs its own message loop and
    // writes attempted meanwhile must already fail.
    StopRequested = 1;
    DiskFullFlag = TRUE;
    StopSoundBeep();
    MessageBox(ExportProgressDialog ? ExportProgressDialog : FrameWindow,
               "Festplattenspeicher nicht ausreichend", "Fehler", MB_OK | MB_ICONEXCLAMATION);
    // Posted, not sent, so the writer returns first. If it arrives during the run it only confirms
    // the stop; after the run it closes the dialog.
    if (ExportProgressDialog) PostMessage(ExportProgressDialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  const long written = _hwrite(file, data, static_cast<long>(length));
  if (written < 0) return 0;
  ExportFreeBytes -= std::min<DWORD>(ExportFreeBytes, static_cast<DWORD>(written));
  return static_cast<UINT>(written);
}

// Empties the message queue during the export, which keeps the cancel button and repainting alive.
// IsDialogMessage comes first so that Escape and Tab work in the progress dialog. Returns 1 once a
// stop is requested.
int PumpExportMessages() {
  MSG msg{};
  while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    if (ExportProgressDialog && IsDialogMessage(ExportProgressDialog, &msg)) {
      if (StopRequested) return 1;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return StopRequested ? 1 : 0;
}

void UpdateExportProgress(DWORD count) {
  if (ExportProgressDialog) {
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(count));
    SetDlgItemText(ExportProgressDialog, kProgressCount, text);
  }
  // This call is what lets a click on cancel take effect between two documents.
  PumpExportMessages();
}

void WriteExportSeparator() {
  const bool rtf = ExportType == kExportRtf;
  if (IsSeparatorPageBreak()) {
    ExportWriteText(rtf ? "\\page " : "\f");
  } else if (IsSeparatorBlankLine()) {
    ExportWriteText(rtf ? "\\par " : "\r\n");
  } else if (HasSeparatorText()) {
    if (rtf) {
      WriteSeparatorTextRtf();
    } else {
      char text[kSeparatorTextSize];
      // The conversion works on a copy. Applied to SeparatorText itself, it would convert the text
      // once more at each further separator.
      std::memcpy(text, SeparatorText, sizeof text);
      text[kSeparatorTextSize - 1] = 0;
      if (!ExportAnsiFormat()) AnsiToOem(text, text);
      ExportWriteText(text);
    }
  }
}

void ExportDocuments() {
  const bool rtf = ExportType == kExportRtf;
  // A results window holds its output as lines, in a file without records:
  // its lines are what is exported.
  const bool resultsLines = ResultsWindowFlag != 0;
  // The view of the shown document, put back at the end.
  if (!resultsLines && HeaderDword(header_field::kDocCount) != 0) GoToDocumentStart();
  const DWORD shownStart = resultsLines ? 0 : CurrentRecordPos();
  const int caretLine = CaretLine, topLine = TopLine;
  const BYTE caretColumn = CaretColumn;
  const int anchorLine = SelAnchorLine, extentLine = SelExtentLine;
  const BYTE anchorColumn = SelAnchorColumn, extentColumn = SelExtentColumn;

  int firstLine = 0, firstColumn = 0, lastLine = LastLine, lastColumn = 0;
  if (MarkedTextExport) {
    int a = anchorLine, b = extentLine;
    int ac = anchorColumn, bc = extentColumn;
    if (a > b || (a == b && ac > bc)) std::swap(a, b), std::swap(ac, bc);
    firstLine = a, firstColumn = ac, lastLine = b, lastColumn = bc;
  }
  bool parBetween = true;
  if (rtf) {
    if (OutputBuffer.data) {
      if (RtfAppendInto) {
        // The header stays the one of the file: the fonts were numbered by
        // the header just made, in the same order for the same file.
        OutputBuffer.length = 0;
        OutputAppendText("\\par\\pard\\plain ");
      }
      OutputFlushToExport();
    }
    // The extra paragraph between RTF documents is needed only when no separator is defined; a
    // separator already divides them.
    parBetween = !(IsSeparatorPageBreak() || IsSeparatorBlankLine() || HasSeparatorText());
  }
  if (!SeparatorTextTyped && ValidSeparatorTextPos(HeaderDword(kSeparatorTextPos))) {
    // Cleared first, because LoadSeparatorText keeps any text it finds and would leave an old one
    // in place.
    SeparatorText[0] = 0;
    LoadSeparatorText();
  }
  ResetHitList();
  DWORD count = 0;
  const BYTE scope = ScopeBits();
  bool single = false;
  if (resultsLines) {
    WriteLoadedDocument(firstLine, firstColumn, lastLine, lastColumn);
    ++count;
    UpdateExportProgress(count);
  } else if (scope & kExportMarkedBit) {
    const DWORD marked = HeaderDword(kMarkedDocument);
    // A marked position outside the document chain is not followed; nothing is exported then and
    // the count stays 0.
    single = marked >= kChainHeadPos && marked < ChainEndOfData();
    if (single) SetCurrentRecordPos(marked);
  } else if (scope & kExportCurrentBit) {
    SetCurrentRecordPos(shownStart);
    single = true;
  } else {
    CloseIndexIfOpen();
    if (StartQuery(0) && RewindSearch()) {
      MatchResult match = FindNextMatch();
      // Ends at the last match, at the totals or at a stop. StopRequested can change inside the
      // loop, through a full disk or through the messages pumped by UpdateExportProgress.
      while (match && match.kind != MatchKind::TotalsShown && !StopRequested) {
        if ((OutputFlags & kListOutput) || CommaListMode || match.kind == MatchKind::OutputOnly) {
          WriteExportPageBuffer();
        } else {
          ExportDocument(0, 0, 0, 0);
        }
        if (rtf && parBetween && !StopRequested) OutputAppendText("\\par ");
        match = FindNextMatch();
        ++count;
        UpdateExportProgress(count);
      }
    }
  }
  if (single && !StopRequested) {
    GoToDocumentStart();
    // Only this path and the results lines use the marked range; the documents found by the search
    // are passed zeros.
    ExportDocument(firstLine, firstColumn, lastLine, lastColumn);
    ++count;
    UpdateExportProgress(count);
  }
  if (rtf) {
    // The group is closed also after a stop, so that the file stays RTF.
    OutputFlushToExport();
    // Written directly, since WriteExportChecked refuses everything after a stop. On a full disk
    // the brace is left out.
    if (ExportOutputFile && !DiskFullFlag) _lwrite(ExportOutputFile, "}", 1);
  }
  CloseOutputFile();
  OutputRedirection = 0;
  if (resultsLines) return;
  FreeAllLines();
  // In a file without documents there is no position to return to, so nothing is loaded again.
  if (shownStart >= kChainHeadPos) {
    GoToRecord(shownStart);
    const BOOL quiet = QuietLoad;
    QuietLoad = TRUE;
    LoadDocument();
    QuietLoad = quiet;
  }
  // The lines are limited only after LoadDocument, because LastLine must belong to the document
  // shown again and not to the last one exported.
  CaretLine = std::min(caretLine, LastLine);
  CaretColumn = caretColumn;
  TopLine = std::min(topLine, LastLine);
  SelAnchorLine = std::min(anchorLine, LastLine), SelAnchorColumn = anchorColumn;
  SelExtentLine = std::min(extentLine, LastLine), SelExtentColumn = extentColumn;
  if (CurrentDocWindow) InvalidateRect(CurrentDocWindow, nullptr, TRUE);
}

BOOL CALLBACK ExportProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      ExportProgressDialog = dialog;
      ProgressWindow = dialog;
      CenterOverFrame(dialog, 25);
      ExportDone = FALSE;
      StopRequested = 0;
      gRun = RunState{};
      gRun.reportExport = gSave.reportExport;
      // Both header bytes are kept here and written back when the dialog closes, so changes made
      // during the run do not remain in the header.
      gRun.showAll = HeaderByte(kShowAll);
      gRun.imageOutput = HeaderByte(kImageOutput);
      HWND meter = GetDlgItem(dialog, kProgressMeter);
      ShowWindow(meter, SW_HIDE);
      SetDlgItemText(dialog, kProgressCount, "0");
      char oem[kExportPathSize];
      AnsiToOem(ExportPath, oem);
      char shortened[64];
      ShortenPathForDisplay(oem, shortened, sizeof shortened);
      SetDlgItemText(dialog, kProgressPath, shortened);
      if (ExportType == kExportRtf && !gRun.reportExport) {
        ShowWindow(meter, SW_SHOW);
        SendMessage(meter, MTM_SETRANGE, 0, std::max(LastLine, 0));
        SendMessage(meter, MTM_SETPOS, 0, 0);
      }
      // The run starts through a posted message, so that the dialog is created and can be shown
      // before the export occupies the thread.
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
      SetFocus(GetDlgItem(dialog, IDCANCEL));
      // FALSE tells the dialog manager to keep the focus just set on the cancel button.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // The export pumps messages, so a second IDOK can arrive while the first is still being
        // handled. It must not enter the run again.
        if (gRun.running || gRun.ran) return TRUE;
        gRun.running = true;
        const BYTE fieldNames = HeaderByte(kFieldNames);
        bool run = true;
        if (ExportType == kExportRtf) {
          SearchRunning = 1;
          if (OutputInit(1024)) {
            WriteRtfHeader(RtfTarget::File);
            char words[32];
            // RTF gives font sizes in half points, so 20 means 10 point.
            std::snprintf(words, sizeof words, "\\f%d\\fs%d ", RtfFontNumberOf(static_cast<BYTE>(DefaultProgramFontIndex())), 20);
            OutputAppendText(words);
          }
        } else if (ExportType == kExportCsv) {
          CommaListMode = 1;
          CollectFieldNames(HWND());
          if (StopRequested) run = false;
          // The value 1 is raised to 2 for this run, but not under network locking. The saved
          // value is put back after the run, also when it was stopped.
          if (fieldNames == 1 && !NetworkLocking) SetHeaderByte(kFieldNames, 2);
        }
        if (run) ExportDocuments();
        SetHeaderByte(kFieldNames, fieldNames);
        ExportPath[0] = 0;
        SetDlgItemText(dialog, IDCANCEL, "Schließen");
        if (!StopRequested) ExportDone = TRUE;
        // Needed for the case where ExportDocuments was skipped after a stop; otherwise the target
        // would remain open.
        CloseOutputFile();
        OutputRedirection = 0;
        gRun.running = false;
        gRun.ran = true;
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        // The button has two meanings. During the run it only requests the stop and leaves the
        // dialog open, since the export is still on the stack below; afterwards it restores the
        // state and closes.
        if (gRun.running) {
          ExportDone = TRUE;
          StopRequested = 1;
          return TRUE;
        }
        CommaListMode = 0;
        SetHeaderByte(kShowAll, gRun.showAll);
        SetHeaderByte(kImageOutput, gRun.imageOutput);
        SearchRunning = 0;
        ExportProgressDialog = HWND();
        if (ProgressWindow == dialog) ProgressWindow = HWND();
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    // Clears the handles also when the dialog goes away without IDCANCEL, for instance with its
    // owner, so that no later message is sent to a dead window.
    case WM_DESTROY:
      if (ExportProgressDialog == dialog) ExportProgressDialog = HWND();
      if (ProgressWindow == dialog) ProgressWindow = HWND();
      return FALSE;
    default:
      return FALSE;
  }
}

// Returns 0 when the user cancels or the target cannot be opened, otherwise 1, even if the run was
// stopped. For a report it only opens the target; ExportReport runs the progress dialog itself.
int RunExportToFile(HWND owner, LPCSTR title) {
  char directory[kExportPathSize] = "";
  GetPrivateProfileString(kSection, "Export Directory", "", directory, sizeof directory, SettingsFile);
  gSave = SaveDialogState{};
  ForgetSeparatorOfOtherFile();
  // The title selects the mode by exact comparison, so a changed title at a caller also changes
  // the type list and the settings key.
  gSave.reportExport = lstrcmp(title, kReportTitle) == 0;
  gSave.threeTypes = lstrcmp(title, "Export - Gesamte Datei") == 0 ||
                     lstrcmp(title, "Export - Ausgewählte Dokumente") == 0;
  const char* typeKey = gSave.threeTypes ? "Export Type1" : "Export Type2";
  const std::string filter = LoadTypeList(gSave.threeTypes ? "EXPT1" : "EXPT3");
  int entry = static_cast<int>(GetPrivateProfileInt(kSection, typeKey, 0, SettingsFile));
  // A stored index that does not fit the list falls back to the first entry. The two lists have
  // separate keys, because the same index means different types in them.
  if (entry < 0 || entry >= TypeCount(filter)) entry = 0;
  DiskFullFlag = FALSE;
  char file[256] = "";
  char fileTitle[256] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner ? owner : FrameWindow;
  ofn.hInstance = ProgramInstanceHandle;
  // The dialog reads the filter while it is open, so the string must live until GetSaveFileName
  // returns.
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(entry + 1);
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof fileTitle;
  ofn.lpstrInitialDir = directory[0] ? directory : nullptr;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
              OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
  ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(EXPORTHOOKPROC);
  ofn.lpTemplateName = MAKEINTRESOURCE(1600);
  if (!GetSaveFileName(&ofn)) return 0;
  SaveKeys(ofn, typeKey);
  if (!gSave.typedPath[0]) std::snprintf(gSave.typedPath, sizeof gSave.typedPath, "%s", file);
  if (!OpenExportTarget()) return 0;
  OutputRedirection = 'D';
  ExportOutputDestination = 'D';
  std::snprintf(ExportPath, sizeof ExportPath, "%s", gSave.typedPath);
  // Measured after the target is open, so the space of a file that was replaced already counts as
  // free.
  ExportFreeBytes = GetExportDiskFree();
  if (!gSave.reportExport) {
    SetStatusMessage("Exportiere...");
    RunProgressDialog();
    if (OutputBuffer.handle) OutputFree();
  }
  SearchRunning = 0;
  if (CurrentDocWindow) InvalidateRect(CurrentDocWindow, nullptr, TRUE);
  ShowReadyMessage();
  return 1;
}

// The command entry points of the frame.
void ExportToFile(HWND owner, LPCSTR title) { RunExportToFile(owner, title); }

void ExportSelectedDocuments(HWND owner) {
  MarkedTextExport = 0;
  // The selection dialog offers the sort of the chosen documents while
  // both are set.
  ExportSelection = 1;
  OutputSelection = 1;
  const BOOL chosen = ChooseExportSelection ? ChooseExportSelection(owner ? owner : FrameWindow) : FALSE;
  OutputSelection = 0;
  if (chosen) {
    RunExportToFile(owner, "Export - Ausgewählte Dokumente");
  } else if (QueryText) {
    // A cancelled selection leaves no query behind for the next command.
    QueryText[0] = 0;
  }
  ExportSelection = 0;
  if (OutputBuffer.handle) OutputFree();
}

void ExportReport(HWND owner) {
  MarkedTextExport = 0;
  SetHeaderByte(kScope, static_cast<BYTE>(HeaderByte(kScope) & ~(0x20 | 0x80)));
  // Set before the report dialog opens, so each exit before the report runs has to reset it to 0.
  OutputRedirection = 'D';
  const int chosen = DialogBox(ProgramInstanceHandle, "Rpt_Run", owner ? owner : FrameWindow, REPORTMSGPROC);
  if (chosen <= 0) {
    OutputRedirection = 0;
    return;
  }
  if (!RunExportToFile(owner, kReportTitle)) {
    OutputRedirection = 0;
    return;
  }
  RunSelectedReport(owner ? owner : FrameWindow);
  const bool results = (OutputFlags & kListOutput) && ResultsWindow;
  // Remembered before the progress dialog runs, as ResultsWindow may change meanwhile. IsWindow
  // below covers the case that the window was closed by then.
  HWND resultsWindow = ResultsWindow;
  // The text needs two bytes with its NUL, hence the check for a capacity above 1.
  if (results && QueryText && QueryTextCapacity() > 1) std::strcpy(QueryText, ":");
  // The report's output must go through the search loop of ExportDocuments, so the bits that would
  // limit it to a single document are cleared.
  SetHeaderByte(kScope, static_cast<BYTE>(HeaderByte(kScope) & ~(kExportCurrentBit | kExportMarkedBit)));
  if (HeaderDword(header_field::kDocCount) == 0) SetCurrentRecordPos(kChainHeadPos);
  RunProgressDialog();
  SearchRunning = 0;
  if (results && resultsWindow && IsWindow(resultsWindow))
    SendMessage(resultsWindow, WM_CLOSE, 0, 0);
  else
    EndSearchProgress();
  if (OutputBuffer.handle) OutputFree();
}
