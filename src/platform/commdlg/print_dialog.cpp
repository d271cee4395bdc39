// PrintDlg: the print dialog, the print setup dialog and PD_RETURNDEFAULT,
// over the printers of the GDI layer (the virtual PDF printer, which is
// the default, and the CUPS queues it lists). The chosen printer and its
// settings go back in two global blocks: a DEVMODE (gdi.h) and a DEVNAMES
// whose driver is "NOCTIL", whose device is the printer's name and whose
// output is "PDF:" for the virtual printer, "CUPS:" for a queue and
// "FILE:" when printing to a file was asked for.
//
// The printers write no copies of their own, so PD_USEDEVMODECOPIES
// leaves dmCopies at 1 and the copies edit greyed, as Windows does for a
// driver without copies; nCopies carries the count.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commdlg.h"
#include "kernel_memory.h"
#include "kernel_text.h"
#include "platform/commdlg/commdlg_internal.h"
#include "user_controls.h"
#include "user_lists.h"
#include "user_msgbox.h"

namespace platform::commdlg {

namespace {

// Written into DEVNAMES and passed to CreateDC and CreateIC as the driver name.
constexpr char kDriverName[] = "NOCTIL";
constexpr int kMaxCopies = 9999;
constexpr UINT kDevModeVersion = 0x030A;

struct PaperKind {
  int code;
  const char* label;
};
// The position in this table is also the index in the paper combo: SetupInit adds the labels in
// this order and SetupOk turns the selection back into a code. StartJob accepts only the sizes
// listed here.
constexpr PaperKind kPapers[] = {
    {DMPAPER_A4, "A4 210 x 297 mm"},
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 Zoll"},
};

// What the dialogs work on: the printer and its settings.
struct PrintJob {
  PRINTDLG* pd = nullptr;
  std::string printer;
  DEVMODE mode{};
  bool toFile = false;
};

// Running dialogs by window handle value. The jobs live on the stack of PrintDlg or RunSetup, so
// no entry may outlast its modal call; RunPrint and RunSetup see to that.
std::map<WORD, PrintJob*> gPrintDialogs;
std::map<WORD, PrintJob*> gSetupDialogs;

bool SameName(const std::string& a, const std::string& b) {
  return lstrcmpi(a.c_str(), b.c_str()) == 0;
}

// Looks the name up without regard to case and returns the list's spelling, so the later
// comparisons and the DEVNAMES block carry the printer's own form of it.
std::optional<std::string> KnownPrinter(const std::string& name) {
  for (const std::string& n : gdi::PrinterNames())
    if (SameName(n, name)) return n;
  return std::nullopt;
}

bool IsVirtual(const std::string& printer) {
  return SameName(printer, gdi::DefaultPrinterName());
}

// The base for every DEVMODE handed back. StartJob and SetupOk start from it and change only
// orientation and paper, so no other setting of the caller gets through.
DEVMODE DefaultMode(const std::string& printer) {
  DEVMODE m{};
  CopyOut(m.dmDeviceName, sizeof m.dmDeviceName, printer);
  m.dmSpecVersion = kDevModeVersion;
  m.dmDriverVersion = kDevModeVersion;
  m.dmSize = sizeof(DEVMODE);
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  m.dmOrientation = DMORIENT_PORTRAIT;
  m.dmPaperSize = DMPAPER_A4;
  m.dmScale = 100;
  m.dmCopies = 1;
  m.dmPrintQuality = 300;
  return m;
}

// The caller's DEVMODE block, when it is large enough to hold one.
std::optional<DEVMODE> ReadMode(HGLOBAL block) {
  // A larger block is accepted, since a DEVMODE may be followed by driver data; only the fixed
  // part is copied.
  if (!block || GlobalSize(block) < sizeof(DEVMODE)) return std::nullopt;
  const void* p = GlobalLock(block);
  if (!p) return std::nullopt;
  DEVMODE m;
  std::memcpy(&m, p, sizeof m);
  GlobalUnlock(block);
  // The caller's name may fill the whole array without a terminator, and StartJob reads it as a C
  // string.
  m.dmDeviceName[CCHDEVICENAME - 1] = '\0';
  return m;
}

// The device name of the caller's DEVNAMES block, every offset checked
// against the block's size.
std::optional<std::string> ReadDeviceName(HGLOBAL block) {
  DWORD size = block ? GlobalSize(block) : 0;
  if (size < sizeof(DEVNAMES)) return std::nullopt;
  const char* p = static_cast<const char*>(GlobalLock(block));
  if (!p) return std::nullopt;
  DEVNAMES names;
  std::memcpy(&names, p, sizeof names);
  std::optional<std::string> device;
  // The name must start behind the header and inside the block. In a block of 24 bytes, offset 15
  // leaves at most 9 bytes to read, while offset 24 is refused.
  if (names.wDeviceOffset >= sizeof(DEVNAMES) && names.wDeviceOffset < size)
    device = BoundedText(p + names.wDeviceOffset, size - names.wDeviceOffset);
  GlobalUnlock(block);
  return device;
}

// Takes over what the caller's blocks say, where it names a printer that
// exists and settings that printer has.
void StartJob(PrintJob& job) {
  // The printer comes from DEVNAMES first, then from DEVMODE, then from the default. A DEVNAMES
  // block that names an unknown printer doesn't end the search: the DEVMODE name still gets its
  // turn.
  const PRINTDLG& pd = *job.pd;
  job.printer = gdi::DefaultPrinterName();
  std::optional<DEVMODE> given = ReadMode(pd.hDevMode);
  std::optional<std::string> named;
  if (auto device = ReadDeviceName(pd.hDevNames)) named = KnownPrinter(*device);
  if (!named && given) named = KnownPrinter(given->dmDeviceName);
  if (named) job.printer = *named;
  job.mode = DefaultMode(job.printer);
  if (given) {
    // Any other orientation value leaves the portrait of DefaultMode, just as an unlisted paper
    // size leaves A4.
    if (given->dmOrientation == DMORIENT_LANDSCAPE) job.mode.dmOrientation = DMORIENT_LANDSCAPE;
    for (const PaperKind& p : kPapers)
      if (given->dmPaperSize == p.code) job.mode.dmPaperSize = p.code;
  }
  job.toFile = (pd.Flags & PD_PRINTTOFILE) != 0;
}

// Writes `bytes` into the caller's block `h` (grown or replaced as
// needed) or a new one. Returns the block, or 0 when memory failed.
HGLOBAL StoreBlock(HGLOBAL h, const void* bytes, std::size_t size) {
  HGLOBAL block;
  // Reallocation may move the block and return a different handle, so the caller has to store the
  // result in place of the old one.
  if (h && GlobalSize(h) > 0) block = GlobalReAlloc(h, static_cast<DWORD>(size), GMEM_MOVEABLE);
  if (!block) block = GlobalAlloc(GHND, static_cast<DWORD>(size));
  if (!block) return HGLOBAL();
  void* p = GlobalLock(block);
  if (!p) return HGLOBAL();
  std::memcpy(p, bytes, size);
  GlobalUnlock(block);
  return block;
}

// The file choice outranks the printer: the virtual printer with toFile set gives "FILE:", not
// "PDF:".
std::string OutputName(const PrintJob& job) {
  if (job.toFile) return "FILE:";
  return IsVirtual(job.printer) ? "PDF:" : "CUPS:";
}

// The job's printer into the caller's structure: the two blocks and, when
// asked, a DC or IC. Returns 0 or the error code.
DWORD FinishJob(PrintJob& job) {
  PRINTDLG& pd = *job.pd;
  job.mode.dmCopies = 1;
  HGLOBAL mode = StoreBlock(pd.hDevMode, &job.mode, sizeof job.mode);
  if (!mode) return CDERR_MEMALLOCFAILURE;
  // Stored before anything else can fail, because the old handle may no longer be valid after
  // StoreBlock.
  pd.hDevMode = mode;

  std::string output = OutputName(job);
  // Room for the header comes first and each string is appended behind it, its offset being the
  // size reached so far. With a header of 8 bytes the driver starts at 8, "NOCTIL" and its
  // terminator take 7, so the device starts at 15; a three-letter printer name puts the output at
  // 19, and "PDF:" ends the block at 24 bytes.
  std::vector<char> names(sizeof(DEVNAMES));
  DEVNAMES head{};
  head.wDriverOffset = static_cast<WORD>(names.size());
  names.insert(names.end(), kDriverName, kDriverName + sizeof kDriverName);
  head.wDeviceOffset = static_cast<WORD>(names.size());
  names.insert(names.end(), job.printer.begin(), job.printer.end());
  names.push_back('\0');
  head.wOutputOffset = static_cast<WORD>(names.size());
  names.insert(names.end(), output.begin(), output.end());
  names.push_back('\0');
  head.wDefault = IsVirtual(job.printer) ? DN_DEFAULTPRN : 0;
  // The header goes in last, when all offsets are known and the vector no longer moves its
  // storage.
  std::memcpy(names.data(), &head, sizeof head);
  HGLOBAL devNames = StoreBlock(pd.hDevNames, names.data(), names.size());
  if (!devNames) return CDERR_MEMALLOCFAILURE;
  pd.hDevNames = devNames;

  // Cleared first, so the caller finds no stale handle when neither flag is set.
  pd.hDC = HDC();
  if (pd.Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // With both flags set the DC wins over the IC.
    pd.hDC = (pd.Flags & PD_RETURNDC)
                 ? CreateDC(kDriverName, job.printer.c_str(), output.c_str(), &job.mode)
                 : CreateIC(kDriverName, job.printer.c_str(), output.c_str(), &job.mode);
    if (!pd.hDC) return PDERR_CREATEICFAILURE;
  }
  return 0;
}

// The help message carries the program's own PRINTDLG, so the owner can tell which call it belongs
// to. The cast only removes const to fit the message parameter.
void SendHelp(HWND dialog, const PRINTDLG& pd) {
  if (pd.hwndOwner)
    SendMessage(pd.hwndOwner, HelpMessage(), dialog.Value(),
                reinterpret_cast<LPARAM>(const_cast<PRINTDLG*>(&pd)));
}

// ---------------------------------------------------------------------------
// Print setup

LPSETUPHOOKPROC SetupHook(const PRINTDLG& pd) {
  return (pd.Flags & PD_ENABLESETUPHOOK) ? pd.lpfnSetupHook : nullptr;
}

// Fills the setup controls from the job. rad3 stands for the default printer and rad4 for one
// picked from cmb1; the hook runs last, on the finished controls, and gets the PRINTDLG rather
// than the job.
BOOL SetupInit(HWND dlg, PrintJob& job) {
  std::string def = gdi::DefaultPrinterName();
  SetDlgItemText(dlg, stc1, def.c_str());
  std::vector<std::string> printers = gdi::PrinterNames();
  // Stays at the first entry if the job's printer isn't in the list.
  int current = 0;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(printers[i].c_str()));
    if (SameName(printers[i], job.printer)) current = static_cast<int>(i);
  }
  SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
  CheckRadioButton(dlg, rad3, rad4, IsVirtual(job.printer) ? rad3 : rad4);
  CheckRadioButton(dlg, rad1, rad2, job.mode.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
  int paper = 0;
  for (std::size_t i = 0; i < std::size(kPapers); ++i) {
    SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPapers[i].label));
    if (kPapers[i].code == job.mode.dmPaperSize) paper = static_cast<int>(i);
  }
  SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, static_cast<WPARAM>(paper), 0);
  SendDlgItemMessage(dlg, cmb3, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Automatisch"));
  SendDlgItemMessage(dlg, cmb3, CB_SETCURSEL, 0, 0);
  EnableItem(dlg, psh1, false);
  if (!(job.pd->Flags & PD_SHOWHELP)) ShowItem(dlg, pshHelp, false);
  if (LPSETUPHOOKPROC hook = SetupHook(*job.pd))
    return static_cast<BOOL>(hook(dlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(job.pd)));
  return TRUE;
}

// Reads the controls into the job, which is RunSetup's copy, and ends the dialog.
void SetupOk(HWND dlg, PrintJob& job) {
  std::string printer = gdi::DefaultPrinterName();
  if (IsChecked(dlg, rad4)) {
    LRESULT sel = SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0);
    std::vector<std::string> printers = gdi::PrinterNames();
    // The selection is an index into a freshly fetched list, so the combo must keep the order in
    // which SetupInit added the names. Without a selection the index is negative and the default
    // printer stays.
    if (sel >= 0 && static_cast<std::size_t>(sel) < printers.size())
      printer = printers[static_cast<std::size_t>(sel)];
  }
  int orientation = IsChecked(dlg, rad2) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // The job's present size is the fallback when the paper combo has no valid selection.
  int paper = job.mode.dmPaperSize;
  LRESULT sel = SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0);
  if (sel >= 0 && static_cast<std::size_t>(sel) < std::size(kPapers))
    paper = kPapers[static_cast<std::size_t>(sel)].code;
  job.printer = printer;
  // Rebuilt rather than patched, because dmDeviceName has to follow the newly chosen printer.
  job.mode = DefaultMode(printer);
  job.mode.dmOrientation = orientation;
  job.mode.dmPaperSize = paper;
  EndDialog(dlg, IDOK);
}

BOOL SetupCommand(HWND dlg, PrintJob& job, WPARAM wParam, LPARAM lParam) {
  int id = CommandId(wParam);
  switch (id) {
    case IDOK:
      SetupOk(dlg, job);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    case pshHelp:
      SendHelp(dlg, *job.pd);
      return TRUE;
    case rad1:
    case rad2:
      CheckRadioButton(dlg, rad1, rad2, id);
      return TRUE;
    case rad3:
    case rad4:
      CheckRadioButton(dlg, rad3, rad4, id);
      return TRUE;
    case cmb1:
      // Picking a printer from the list implies "specific printer"; otherwise SetupOk would ignore
      // the choice and take the default.
      if (CommandCode(lParam) == CBN_SELCHANGE) CheckRadioButton(dlg, rad3, rad4, rad4);
      return TRUE;
    default:
      return FALSE;
  }
}

// What the print and the setup dialog procedures share: the job arrives
// with WM_INITDIALOG and is found again by the dialog's handle, and the
// program's hook sees every later message before the dialog does.
template <typename Hook>
BOOL JobDialogMessage(std::map<WORD, PrintJob*>& dialogs, BOOL (*init)(HWND, PrintJob&),
                      Hook (*hookOf)(const PRINTDLG&),
                      BOOL (*command)(HWND, PrintJob&, WPARAM, LPARAM), HWND dlg, UINT message,
                      WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* job = reinterpret_cast<PrintJob*>(lParam);
    // Entered before init runs, so that notifications sent while the controls are being filled
    // already find their job.
    dialogs[dlg.Value()] = job;
    return init(dlg, *job);
  }
  auto it = dialogs.find(dlg.Value());
  if (it == dialogs.end()) return FALSE;
  PrintJob& job = *it->second;
  // A hook that handles WM_DESTROY returns here before the entry is erased. RunPrint and RunSetup
  // therefore remove entries by job once the modal call is over.
  if (Hook hook = hookOf(*job.pd); hook && hook(dlg, message, wParam, lParam)) return TRUE;
  if (message == WM_COMMAND) return command(dlg, job, wParam, lParam);
  if (message == WM_DESTROY) dialogs.erase(dlg.Value());
  return FALSE;
}

BOOL CALLBACK SetupDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  return JobDialogMessage(gSetupDialogs, SetupInit, SetupHook, SetupCommand, dlg, message, wParam,
                          lParam);
}

// Runs the setup dialog on `job` (changed only on OK). The dialog's result,
// or -1 with `error` set.
int RunSetup(PrintJob& job, HWND owner, DWORD* error) {
  const PRINTDLG& pd = *job.pd;
  TemplateChoice tmpl;
  if (DWORD e = ChooseTemplate(
          (pd.Flags & PD_ENABLESETUPTEMPLATE) != 0, (pd.Flags & PD_ENABLESETUPTEMPLATEHANDLE) != 0,
          pd.hInstance, pd.lpSetupTemplateName, pd.hSetupTemplate, kPrintSetupTemplate, tmpl)) {
    *error = e;
    return -1;
  }
  // The dialog edits a copy, so cancelling or failing leaves the caller's job untouched. Both
  // share the same PRINTDLG, which the setup code here only reads.
  PrintJob copy = job;
  int result;
  try {
    result = RunModal(tmpl, owner, SetupDialogProc, reinterpret_cast<LPARAM>(&copy));
  } catch (...) {
    // An exception may skip WM_DESTROY, and the map would then keep a pointer to a local that is
    // about to vanish.
    std::erase_if(gSetupDialogs, [&](const auto& e) { return e.second == &copy; });
    throw;
  }
  // Does nothing when WM_DESTROY has already removed the entry.
  std::erase_if(gSetupDialogs, [&](const auto& e) { return e.second == &copy; });
  if (result == IDOK) job = copy;
  if (result == -1) *error = PDERR_SETUPFAILURE;
  return result;
}

// ---------------------------------------------------------------------------
// Print

LPPRINTHOOKPROC PrintHook(const PRINTDLG& pd) {
  return (pd.Flags & PD_ENABLEPRINTHOOK) ? pd.lpfnPrintHook : nullptr;
}

// Called at the start and again after a successful setup, so the label follows the job's printer.
void ShowPrinter(HWND dlg, const PrintJob& job) {
  std::string text = job.printer;
  if (IsVirtual(job.printer)) text = "Standarddrucker (" + job.printer + ")";
  SetDlgItemText(dlg, stc1, text.c_str());
}

// Fills the print controls from the job and the caller's flags. The hook comes last and receives
// the PRINTDLG, as in SetupInit.
BOOL PrintInit(HWND dlg, PrintJob& job) {
  PRINTDLG& pd = *job.pd;
  ShowPrinter(dlg, job);
  // If both flags are set, the selection wins over the page range.
  int range = (pd.Flags & PD_SELECTION) ? rad2 : (pd.Flags & PD_PAGENUMS) ? rad3 : rad1;
  CheckRadioButton(dlg, rad1, rad3, range);
  SetDlgItemInt(dlg, edt1, pd.nFromPage, FALSE);
  SetDlgItemInt(dlg, edt2, pd.nToPage, FALSE);
  // A count of 0 from the caller is shown as 1, the lowest value PrintOk accepts.
  SetDlgItemInt(dlg, edt3, std::max<UINT>(pd.nCopies, 1), FALSE);
  if (pd.Flags & PD_NOSELECTION) EnableItem(dlg, rad2, false);
  if (pd.Flags & PD_NOPAGENUMS)
    for (int id : {rad3, edt1, edt2, stc2, stc3}) EnableItem(dlg, id, false);
  if (pd.Flags & PD_USEDEVMODECOPIES)
    for (int id : {edt3, stc4}) EnableItem(dlg, id, false);
  // A program's own template may leave this check box out, hence the test before setting it.
  if (GetDlgItem(dlg, chx1)) CheckDlgButton(dlg, chx1, job.toFile ? BST_CHECKED : 0);
  if (pd.Flags & PD_DISABLEPRINTTOFILE) EnableItem(dlg, chx1, false);
  if (pd.Flags & PD_HIDEPRINTTOFILE) ShowItem(dlg, chx1, false);
  if (GetDlgItem(dlg, chx2)) CheckDlgButton(dlg, chx2, (pd.Flags & PD_COLLATE) ? BST_CHECKED : 0);
  SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("300 dpi"));
  SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, 0, 0);
  if (!(pd.Flags & PD_SHOWHELP)) ShowItem(dlg, pshHelp, false);
  if (LPPRINTHOOKPROC hook = PrintHook(pd))
    return static_cast<BOOL>(hook(dlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&pd)));
  return TRUE;
}

// Shows the message, then moves the focus to the faulty field with its text selected, so that
// typing replaces it. The dialog stays open because PrintOk returns without ending it.
void Complain(HWND dlg, int focusId, const std::string& text) {
  DialogMessage(dlg, text, MB_OK | MB_ICONEXCLAMATION);
  if (HWND item = GetDlgItem(dlg, focusId)) {
    SetFocus(item);
    // Uses the 16-bit layout of EM_SETSEL: the start is in the low word of lParam and the end in
    // the high word, so 0 to 0xFFFF covers the whole text.
    SendMessage(item, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  }
}

// Checks everything first and writes to the caller's structure only afterwards, so a rejected
// entry changes nothing there.
void PrintOk(HWND dlg, PrintJob& job) {
  PRINTDLG& pd = *job.pd;
  bool pages = IsChecked(dlg, rad3);
  // Without the page option these go back unchanged, and the edits aren't read or checked.
  UINT from = pd.nFromPage, to = pd.nToPage;
  if (pages) {
    BOOL okFrom = FALSE, okTo = FALSE;
    from = GetDlgItemInt(dlg, edt1, &okFrom, FALSE);
    to = GetDlgItemInt(dlg, edt2, &okTo, FALSE);
    std::string range = "Geben Sie eine Seitenzahl zwischen " + std::to_string(pd.nMinPage) +
                        " und " + std::to_string(pd.nMaxPage) + " ein.";
    if (!okFrom || from < pd.nMinPage || from > pd.nMaxPage) {
      Complain(dlg, edt1, "Die Seitenzahl liegt nicht im zulässigen Bereich.\n" + range);
      return;
    }
    // The end is checked against the start as well. With limits 1 to 10, pages 3 to 12 fail on the
    // limit and 3 to 2 fail on the order; 3 to 3 is a valid single page.
    if (!okTo || to < pd.nMinPage || to > pd.nMaxPage || to < from) {
      Complain(dlg, edt2, "Die Seitenzahl liegt nicht im zulässigen Bereich.\n" + range);
      return;
    }
  }
  UINT copies = std::max<UINT>(pd.nCopies, 1);
  HWND copiesEdit = GetDlgItem(dlg, edt3);
  // A greyed or absent edit isn't read; the count then stays the caller's nCopies, raised to at
  // least 1.
  if (copiesEdit && IsWindowEnabled(copiesEdit)) {
    BOOL ok = FALSE;
    copies = GetDlgItemInt(dlg, edt3, &ok, FALSE);
    if (!ok || copies < 1 || copies > kMaxCopies) {
      Complain(dlg, edt3,
               "Die Anzahl der Exemplare muss zwischen 1 und " + std::to_string(kMaxCopies) +
                   " liegen.");
      return;
    }
  }
  // All four answer bits are cleared together and set again from the controls, while the caller's
  // configuration flags stay.
  pd.Flags &= ~(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE | PD_COLLATE);
  if (IsChecked(dlg, rad2)) pd.Flags |= PD_SELECTION;
  if (pages) pd.Flags |= PD_PAGENUMS;
  // Kept in the job too, since OutputName looks there and not at the flags.
  job.toFile = IsChecked(dlg, chx1);
  if (job.toFile) pd.Flags |= PD_PRINTTOFILE;
  // A hidden collate box doesn't count, even when it is checked.
  if (IsChecked(dlg, chx2) && IsWindowVisible(GetDlgItem(dlg, chx2))) pd.Flags |= PD_COLLATE;
  // The narrowing loses nothing: entered pages have passed the limits of the structure, and
  // entered copies end at 9999.
  pd.nFromPage = static_cast<WORD>(from);
  pd.nToPage = static_cast<WORD>(to);
  pd.nCopies = static_cast<WORD>(copies);
  EndDialog(dlg, IDOK);
}

BOOL PrintCommand(HWND dlg, PrintJob& job, WPARAM wParam, LPARAM lParam) {
  int id = CommandId(wParam);
  switch (id) {
    case IDOK:
      PrintOk(dlg, job);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    case pshHelp:
      SendHelp(dlg, *job.pd);
      return TRUE;
    case psh1: {
      DWORD error = 0;
      // The setup dialog is owned by this one. Only OK changes the job, so only then does the
      // label need refreshing.
      if (RunSetup(job, dlg, &error) == IDOK) ShowPrinter(dlg, job);
      return TRUE;
    }
    case rad1:
    case rad2:
    case rad3:
      if (CommandCode(lParam) == BN_CLICKED) CheckRadioButton(dlg, rad1, rad3, id);
      return TRUE;
    case edt1:
    case edt2:
      // Setting the edits in PrintInit also raises EN_CHANGE. The focus test lets only a change in
      // the field being edited switch to the page range, and the enabled test respects
      // PD_NOPAGENUMS.
      if (CommandCode(lParam) == EN_CHANGE && GetFocus() == GetDlgItem(dlg, id) &&
          IsWindowEnabled(GetDlgItem(dlg, rad3)))
        CheckRadioButton(dlg, rad1, rad3, rad3);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CALLBACK PrintDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  return JobDialogMessage(gPrintDialogs, PrintInit, PrintHook, PrintCommand, dlg, message, wParam,
                          lParam);
}

// Unlike RunSetup it hands the dialog the job itself, so a printer chosen through the setup button
// stays in it for FinishJob. The result is that of the dialog, or -1 with the error set.
int RunPrint(PrintJob& job, DWORD* error) {
  const PRINTDLG& pd = *job.pd;
  TemplateChoice tmpl;
  if (DWORD e = ChooseTemplate((pd.Flags & PD_ENABLEPRINTTEMPLATE) != 0,
                               (pd.Flags & PD_ENABLEPRINTTEMPLATEHANDLE) != 0, pd.hInstance,
                               pd.lpPrintTemplateName, pd.hPrintTemplate, kPrintTemplate, tmpl)) {
    *error = e;
    return -1;
  }
  int result;
  try {
    result = RunModal(tmpl, pd.hwndOwner, PrintDialogProc, reinterpret_cast<LPARAM>(&job));
  } catch (...) {
    // The job is a local of PrintDlg and dies as the exception passes through, so its entry has to
    // go first.
    std::erase_if(gPrintDialogs, [&](const auto& e) { return e.second == &job; });
    throw;
  }
  std::erase_if(gPrintDialogs, [&](const auto& e) { return e.second == &job; });
  if (result == -1) *error = CDERR_DIALOGFAILURE;
  return result;
}

}  // namespace

}  // namespace platform::commdlg

// Checks the structure, lets a dialog or the defaults settle the job, and leaves the results to
// FinishJob. FALSE with a last error of 0 means the user cancelled; any other value is a failure.
BOOL PrintDlg(LPPRINTDLG pd) {
  using namespace platform::commdlg;
  SetLastError(0);
  if (!pd) {
    SetLastError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (pd->lStructSize != sizeof(PRINTDLG) && pd->lStructSize != kPrintDlgWin16Size) {
    SetLastError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // Checked for both dialogs at once, because the print dialog can open the setup dialog later.
  if (((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) ||
      ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook)) {
    SetLastError(CDERR_NOHOOK);
    return FALSE;
  }
  if (platform::gdi::PrinterNames().empty()) {
    SetLastError(PDERR_NODEVICES);
    return FALSE;
  }
  PrintJob job;
  job.pd = pd;
  if (pd->Flags & PD_RETURNDEFAULT) {
    // Both handles must be empty in this mode, as the function supplies the blocks itself.
    if (pd->hDevMode || pd->hDevNames) {
      SetLastError(PDERR_RETDEFFAILURE);
      return FALSE;
    }
    // No dialog runs and StartJob is skipped, so toFile stays false and the output is "PDF:" even
    // if PD_PRINTTOFILE is set.
    job.printer = platform::gdi::DefaultPrinterName();
    job.mode = DefaultMode(job.printer);
  } else {
    StartJob(job);
    DWORD error = 0;
    int result =
        (pd->Flags & PD_PRINTSETUP) ? RunSetup(job, pd->hwndOwner, &error) : RunPrint(job, &error);
    if (result != IDOK) {
      // Cancelling clears the error. For -1 the specific code is used when there is one, with
      // CDERR_DIALOGFAILURE as the fallback.
      SetLastError(result == -1 ? (error ? error : CDERR_DIALOGFAILURE) : 0);
      return FALSE;
    }
  }
  if (DWORD error = FinishJob(job)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}
