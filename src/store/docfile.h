// Opening and closing document files: the header area of the current
// document window with its normalisation for Windows and DOS headers, the
// signature and version check, the access and change passwords with the
// ENTER_PW dialog, the cache resets after an open, the in-memory header of
// a results window's empty file with the [File Defaults] of the settings,
// the file-wide page header and footer texts, and the directory and disk
// space helpers of the file engine.
//
// Every document file is opened read-only with sharing allowed; the file
// engine never writes to one. The handle and path of the open file are in
// store/open_file.h.
#pragma once

#include <array>
#include <cstddef>

#include "store/docformat.h"
#include "windows.h"

constexpr std::size_t kHeaderAreaSize = 259;
// Where the header buffer starts inside the header area.
constexpr std::size_t kHeaderBufferOffset = 3;
constexpr int kCurrentDirectorySize = 65;  // 64 characters and the NUL

// The header area of the current document window: three bytes of file
// state, then the 256 bytes read from position 0 (the 246-byte header and
// the first 10 bytes of the chain head record). The header buffer is also
// the live store of the query options and of CurrentRecordPos.
extern std::array<BYTE, kHeaderAreaSize> HeaderArea;
// 1 while the current window shows a results file (query or report output).
extern WORD ResultsWindowFlag;

// The header buffer and its little-endian fields, by header offset.
BYTE* HeaderBuffer();
BYTE HeaderByte(std::size_t offset);
void SetHeaderByte(std::size_t offset, BYTE value);
DWORD HeaderDword(std::size_t offset);
void SetHeaderDword(std::size_t offset, DWORD value);
SHORT DocVersion();
// Gives the date functions (dates.h) the date separator, order and code of
// the header buffer. Every read or build of a header calls it; so must
// whatever makes another window's header buffer current.
void ApplyFileDateSettings();

// Header offsets the file engine reads.
namespace header_field {
constexpr std::size_t kAccessPasswordFlag = 7, kChangePasswordFlag = 8, kScrambled = 9;
constexpr std::size_t kChangePassword = 41, kAccessPassword = 49;
constexpr std::size_t kVersion = 32;
constexpr std::size_t kPageHeaderTextPos = 101, kPageFooterTextPos = 105;
constexpr std::size_t kPageHeaderTextLength = 109, kPageFooterTextLength = 111;
constexpr std::size_t kFaceName = 113, kFieldChar = 154, kSecondSpecial = 155;
constexpr std::size_t kAddMode = 161, kPointSize = 164;
constexpr std::size_t kDocStartCount = 173, kFuzzyDefault = 204, kIndexFlags = 212;
constexpr std::size_t kCurrentRecordPos = 213, kDocCount = 229, kLastRecord = 237;
constexpr std::size_t kNextRecordPos = 241;
constexpr std::size_t kDateSeparator = 35, kDateOrder = 36, kDateCode = 37;
}  // namespace header_field

// Access modes (the command line's "RS", "R", "RE", "E", "S" map onto
// them); every open uses mode 1 in shared network use.
extern int ChosenAccessMode;
extern int ActiveAccessMode;
// 0 data change allowed, 1 read-only, 2 refused (password). 1 after every
// successful open of a document file.
extern int ReadOnlyState;
// The user asked for read-only access (open dialog, command line).
extern BOOL ReadOnlyRequest;
// Set after an open in shared network use with mode 1 or 5: the reads take
// their byte-range locks.
extern BOOL NetworkLocking;
// The network edit flag; never set by this reader.
extern BOOL NetworkEditFlag;
// Why the last open failed: 2 the file does not exist, 13 it exists but
// cannot be opened; 0 after a successful open.
extern int OpenErrorKind;
// The decoded file-wide page header and footer texts (0 none).
extern HGLOBAL FilePageHeaderText;
extern HGLOBAL FilePageFooterText;
// The free bytes of the temporary drive, probed at every open.
extern DWORD FreeDiskSpace;
// The directory the file engine last entered (DOS form) and its drive.
extern char CurrentDirectory[kCurrentDirectorySize];
extern char CurrentDriveLetter;
// The directory entered at start-up when not empty.
extern char StartDirectory[kCurrentDirectorySize];
// The password-field key of the open files, copied once at start-up.
extern PasswordFieldKey DocPasswordKey;

// Once at start-up.
void InitFileEngine();

// Opens DocFilePath read-only with sharing allowed, checks and normalises
// its header and asks for its passwords. Returns the handle (also in
// DocFileHandle) or 0; a failure has shown its box.
HFILE OpenDocFile();
// mode 0: open DocFilePath. Returns the handle or 0; a failure leaves its
// message in MessageText (unless its box was shown already).
HFILE ReadAndCheckDocHeader(int mode);
// The handle, or -1. quiet 2: the not-found message stays in MessageText.
HFILE OpenDocFileShared(LPCSTR path, int quiet);
// Reads the 256 header bytes into the cleared header buffer under the
// header lock and normalises them. Returns the bytes read (fewer than 246:
// not a document file).
int ReadDocHeader();
// 0 not a Windows document file, 1 accepted, 2 too new (its message in
// MessageText). Upper-cases byte 3 of the header buffer.
int CheckDocSignature();
// The read-only state after the password questions, ORed with the
// read-only request; bit 1 set means refused.
int PromptDocPassword();
BOOL GETPWMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Centres a dialog over the frame window (over the screen when there is
// none), keeping its top left corner on the screen.
void CenterOverFrameWindow(HWND dialog);
// XORs header bytes 41 to 56 with the key when the file has a password.
void XorPasswordFields();
// The stored form of the typed text (8 bytes), written back over `text`,
// which must hold at least 8 bytes.
void NormalisePassword(BYTE* text, int length);
BOOL ComparePassword8(const BYTE* a, const BYTE* b);

void ResetFileCaches(BOOL keepQuery);

// The empty results file of a search and its in-memory header; the path
// is DocFilePath. 1, or 0 when the file cannot be made.
BOOL CreateDocFile();
BOOL CreateNewDocFile(int mode);
HFILE CreateAndOpenFile(LPCSTR path);
void LoadFileDefaults();

void LoadHeaderFooterText();
// Copies the query options (header bytes 20, 27, 28, 30, 31, 154) back
// from the window's saved copy of the header area (WindowHeaderCopy).
void RestoreQueryOptions();
// The steps of closing the file engine at shutdown: the sort engine's work
// files, the record cache (wiped first for a scrambled file), the output
// file and the document file.
void CloseFileEngine();
void CloseOutputFile();

// The path as dialogs show it: a directory part longer than 10 characters
// becomes "\.." and its last component. Cut to `size` - 1 characters.
void ShortenPathForDisplay(LPCSTR path, LPSTR out, int size);
DWORD GetFreeDiskSpace();
// A beep and "Festplattenspeicher nicht ausreichend" when the last probe
// found fewer than 1,628 bytes; returns 1 then.
BOOL CheckDiskSpace();
BOOL ChangeDirectory(LPCSTR path);
BOOL EnterDirectory(LPCSTR path);
