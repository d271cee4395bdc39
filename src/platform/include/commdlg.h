// The common dialogs (COMMDLG): open, save, print, print setup and find,
// and CommDlgExtendedError.
//
// The dialogs are the layer's own, built from templates: the program's
// (OFN_ENABLETEMPLATE and its kin, with the standard control ids below)
// or the layer's defaults in res/commdlg.rc (kOpenTemplate and the other
// names below, which tests script by name). A hook procedure gets every
// message of the dialog before the dialog does, except WM_INITDIALOG,
// which it gets once the dialog has set itself up, with lParam = the
// caller's structure; a hook that returns non-zero has taken the message.
// This is the Win 3.1 protocol, without CDN_ notifications.
//
// The file dialogs list the Linux file system: the directory list shows
// the path from "/" down and the subdirectories; the drive combo shows "/"
// and the drives mapped in [Drives]. Returned paths are ANSI paths that
// the file functions open (through platform::NativePath).
//
// Structures: the Win16 sizes are accepted in lStructSize besides the
// native sizes (kOpenFileNameWin16Size, kPrintDlgWin16Size = 52,
// kFindReplaceWin16Size = 36). Fields that were 16-bit UINTs in Win16 are
// WORDs here. The pointers are native, so the structures are larger than
// their Win16 forms: a program that copies a notification's FINDREPLACE
// copies sizeof(FINDREPLACE).
#pragma once

#include <string>
#include <vector>

#include "gdi.h"
#include "kernel.h"
#include "user.h"

// ---------------------------------------------------------------------------
// Standard control ids of the common dialog templates
constexpr int ctl1 = 0x04A0;
constexpr int chx1 = 0x0410;
constexpr int chx2 = 0x0411;
constexpr int chx3 = 0x0412;
constexpr int chx4 = 0x0413;
constexpr int psh1 = 0x0400;
constexpr int psh2 = 0x0401;
constexpr int psh3 = 0x0402;
constexpr int psh4 = 0x0403;
constexpr int psh14 = 0x040D;
constexpr int psh15 = 0x040E;
constexpr int pshHelp = psh15;
constexpr int psh16 = 0x040F;
constexpr int rad1 = 0x0420;
constexpr int rad2 = 0x0421;
constexpr int rad3 = 0x0422;
constexpr int rad4 = 0x0423;
constexpr int grp1 = 0x0430;
constexpr int grp2 = 0x0431;
constexpr int grp3 = 0x0432;
constexpr int grp4 = 0x0433;
constexpr int frm1 = 0x0434;
constexpr int ico1 = 0x043C;
constexpr int stc1 = 0x0440;
constexpr int stc2 = 0x0441;
constexpr int stc3 = 0x0442;
constexpr int stc4 = 0x0443;
constexpr int stc5 = 0x0444;
constexpr int stc6 = 0x0445;
constexpr int lst1 = 0x0460;
constexpr int lst2 = 0x0461;
constexpr int cmb1 = 0x0470;
constexpr int cmb2 = 0x0471;
constexpr int cmb3 = 0x0472;
constexpr int edt1 = 0x0480;
constexpr int edt2 = 0x0481;
constexpr int edt3 = 0x0482;

// The layer's own templates (res/commdlg.rc).
inline constexpr char kOpenTemplate[] = "CDLG_OPEN";
inline constexpr char kOpenMultiTemplate[] = "CDLG_OPENMULTI";
inline constexpr char kSaveTemplate[] = "CDLG_SAVE";
inline constexpr char kPrintTemplate[] = "CDLG_PRINT";
inline constexpr char kPrintSetupTemplate[] = "CDLG_PRINTSETUP";
inline constexpr char kFindTemplate[] = "CDLG_FIND";

// Registered messages
#define LBSELCHSTRING "commdlg_LBSelChangedNotify"
#define SHAREVISTRING "commdlg_ShareViolation"
#define FILEOKSTRING "commdlg_FileNameOK"
#define COLOROKSTRING "commdlg_ColorOK"
#define SETRGBSTRING "commdlg_SetRGBColor"
#define FINDMSGSTRING "commdlg_FindReplace"
#define HELPMSGSTRING "commdlg_help"

// ---------------------------------------------------------------------------
// Open and save
using LPOFNHOOKPROC = UINT (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of description\0pattern\0, ended by \0
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; 0 for the custom filter
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
using LPOPENFILENAME = OPENFILENAME*;
constexpr DWORD kOpenFileNameWin16Size = 76;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;

// Both return TRUE when the user chose a file (lpstrFile, nFileOffset,
// nFileExtension, lpstrFileTitle, nFilterIndex and OFN_READONLY filled),
// FALSE on Cancel (CommDlgExtendedError() 0) or on an error (its code).
// With OFN_ALLOWMULTISELECT and more than one file chosen, lpstrFile is
// "directory name1 name2 ..." (the Win 3.1 form); the exact paths are
// also in platform::LastChosenFiles().
BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);
// The name part of `path` into `title` (at most size - 1 bytes): 0, the
// size needed when the buffer is too small, or -1 for a bad name.
short GetFileTitle(LPCSTR path, LPSTR title, WORD size);

// ---------------------------------------------------------------------------
// Print and print setup
using LPPRINTHOOKPROC = UINT (*)(HWND, UINT, WPARAM, LPARAM);
using LPSETUPHOOKPROC = UINT (*)(HWND, UINT, WPARAM, LPARAM);

struct PRINTDLG {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;   // a DEVMODE (gdi.h) in a global block
  HGLOBAL hDevNames;  // a DEVNAMES in a global block
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
using LPPRINTDLG = PRINTDLG*;
constexpr DWORD kPrintDlgWin16Size = 52;

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x00004000;
constexpr DWORD PD_ENABLESETUPTEMPLATE = 0x00008000;
constexpr DWORD PD_ENABLEPRINTTEMPLATEHANDLE = 0x00010000;
constexpr DWORD PD_ENABLESETUPTEMPLATEHANDLE = 0x00020000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

// The block behind hDevNames: four offsets (from the start of the block)
// of the NUL-ended driver, device and output names that follow.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
using LPDEVNAMES = DEVNAMES*;
constexpr WORD DN_DEFAULTPRN = 0x0001;

// TRUE on OK (or for PD_RETURNDEFAULT, which shows nothing): hDevMode and
// hDevNames hold the printer and its settings (the caller's blocks,
// rewritten and possibly moved to new handles; new blocks when it passed
// none), the page range, copies and Flags the user's choice, hDC the
// printer DC or IC when PD_RETURNDC/PD_RETURNIC asked for one. FALSE on
// Cancel (CommDlgExtendedError() 0) or on an error. The printers are those
// of platform::gdi::PrinterNames(); the layer's virtual PDF printer is the
// default.
BOOL PrintDlg(LPPRINTDLG pd);

// ---------------------------------------------------------------------------
// Find
using LPFRHOOKPROC = UINT (*)(HWND, UINT, WPARAM, LPARAM);

struct FINDREPLACE {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  DWORD Flags;
  LPSTR lpstrFindWhat;
  LPSTR lpstrReplaceWith;
  WORD wFindWhatLen;
  WORD wReplaceWithLen;
  LPARAM lCustData;
  LPFRHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
using LPFINDREPLACE = FINDREPLACE*;
constexpr DWORD kFindReplaceWin16Size = 36;

constexpr DWORD FR_DOWN = 0x00000001;
constexpr DWORD FR_WHOLEWORD = 0x00000002;
constexpr DWORD FR_MATCHCASE = 0x00000004;
constexpr DWORD FR_FINDNEXT = 0x00000008;
constexpr DWORD FR_REPLACE = 0x00000010;
constexpr DWORD FR_REPLACEALL = 0x00000020;
constexpr DWORD FR_DIALOGTERM = 0x00000040;
constexpr DWORD FR_SHOWHELP = 0x00000080;
constexpr DWORD FR_ENABLEHOOK = 0x00000100;
constexpr DWORD FR_ENABLETEMPLATE = 0x00000200;
constexpr DWORD FR_NOUPDOWN = 0x00000400;
constexpr DWORD FR_NOMATCHCASE = 0x00000800;
constexpr DWORD FR_NOWHOLEWORD = 0x00001000;
constexpr DWORD FR_ENABLETEMPLATEHANDLE = 0x00002000;
constexpr DWORD FR_HIDEUPDOWN = 0x00004000;
constexpr DWORD FR_HIDEMATCHCASE = 0x00008000;
constexpr DWORD FR_HIDEWHOLEWORD = 0x00010000;

// Opens the modeless find box and returns it, or 0 (CommDlgExtendedError
// says why). The structure must live as long as the box: Find Next writes
// the text and flags into it and sends the "commdlg_FindReplace" message
// to the owner with lParam = the structure (FR_FINDNEXT); closing the box
// does the same with FR_DIALOGTERM, after which the box is destroyed.
HWND FindText(LPFINDREPLACE fr);

// ---------------------------------------------------------------------------
// Errors
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_GENERALCODES = 0x0000;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_NOHINSTANCE = 0x0004;
constexpr DWORD CDERR_LOADSTRFAILURE = 0x0005;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_LOADRESFAILURE = 0x0007;
constexpr DWORD CDERR_LOCKRESFAILURE = 0x0008;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD CDERR_MEMLOCKFAILURE = 0x000A;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD PDERR_PRINTERCODES = 0x1000;
constexpr DWORD PDERR_SETUPFAILURE = 0x1001;
constexpr DWORD PDERR_PARSEFAILURE = 0x1002;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1003;
constexpr DWORD PDERR_LOADDRVFAILURE = 0x1004;
constexpr DWORD PDERR_GETDEVMODEFAIL = 0x1005;
constexpr DWORD PDERR_INITFAILURE = 0x1006;
constexpr DWORD PDERR_NODEVICES = 0x1007;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_DNDMMISMATCH = 0x1009;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
constexpr DWORD CFERR_CHOOSEFONTCODES = 0x2000;
constexpr DWORD CFERR_NOFONTS = 0x2001;
constexpr DWORD CFERR_MAXLESSTHANMIN = 0x2002;
constexpr DWORD FNERR_FILENAMECODES = 0x3000;
constexpr DWORD FNERR_SUBCLASSFAILURE = 0x3001;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
constexpr DWORD FRERR_FINDREPLACECODES = 0x4000;
constexpr DWORD FRERR_BUFFERLENGTHZERO = 0x4001;

// The code of the last common dialog call: 0 after success or a plain
// Cancel.
DWORD CommDlgExtendedError();

namespace platform {

// The full ANSI paths of the files chosen in the last successful open or
// save dialog, one per file, exact also for names with blanks (which the
// Win 3.1 multi-select string cannot carry).
const std::vector<std::string>& LastChosenFiles();

}  // namespace platform
