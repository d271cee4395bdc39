// The sort engine's temporary files: the work file (the current batch's
// records in arrival order), the run file and, while runs are merged, the
// second run file; their names, the 1,600-byte buffers through which all
// output to them goes, and the disk budget that every write is charged
// against. The document store's work-file helpers close them too
// (CloseWorkFiles), so the state is plain globals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wintypes.h"

constexpr int kSortFileNameSize = 144;
// The size of the work buffer and of the run buffer.
constexpr std::size_t kSortIoBufferSize = 1600;
// Full buffers are charged one by one, then reach their file together in
// writes of up to this many bytes.
constexpr std::size_t kSortStageSize = 40 * kSortIoBufferSize;

// Handles (0: not open). SortRunFiles[0] is the run file (the merge's
// source), SortRunFiles[1] the second run file (its target).
extern HFILE SortWorkFile;
extern HFILE SortRunFiles[2];
// Names of the work file and the two run files, as CreateWorkFile made them.
extern char SortWorkFileNames[3][kSortFileNameSize];
extern DWORD SortPosition;
// Size of the shared far work area and the start of the part reserved for
// the sort engine (equal to the size: nothing reserved).
extern DWORD FarSortBlockSize;
extern DWORD FarSortAreaStart;

// Free bytes on the temporary directory's drive, measured when a work or
// run file is created and when a merge changes direction; every write
// shrinks it.
extern DWORD DiskBudget;
// How the free space is measured: the free bytes of the file system that
// holds `directory`, at most 0xFFFFFFFF. Tests replace it to play a full
// disk.
extern DWORD (*MeasureSortDiskSpace)(LPCSTR directory);
DWORD MeasureFreeDiskSpace(LPCSTR directory);

// The texts the sort leaves in the message text.
inline constexpr char kSortFileOpenError[] =
    "Datei schlie\xDF" "en und erneut versuchen -- Arbeitsdatei kann nicht ge\xF6" "ffnet werden: ";
inline constexpr char kSortDiskFull[] = "Zu wenig Speicher auf Festplatte f\xFC" "r Sortierung";
inline constexpr char kSortSavingRun[] = "Speichere sortierte Liste...";

// Creates a fresh temporary file with the prefix "qel", its name kept in
// `name` (kSortFileNameSize bytes), opened for reading and writing, and
// measures DiskBudget. The handle (above 0), or HFILE_ERROR after the
// open error has gone to the message text and CommandError is 1.
HFILE CreateWorkFile(LPSTR name);
// Closes and deletes the file `handle` named `name`; both are cleared.
void DeleteWorkFile(HFILE& handle, LPSTR name);

// The work buffer. AppendWorkBytes writes the buffer to the work file
// first when the bytes would not fit (charging DiskBudget; a budget too
// small is the disk-full message, CommandError 1 and 0). 1 on success.
extern std::size_t WorkBufferFill;
int AppendWorkBytes(const BYTE* bytes, std::size_t n);
// Writes what the work buffer holds (same charge and failure), so that
// the whole batch is in the file.
int FlushWorkBuffer();

// The run buffer in front of the run file being written (the run file, or
// during a merge the second run file). FlushRunBuffer fails with
// CommandError 1 after a cancel (no message) or with the disk-full message;
// once it succeeded every byte appended is in the file.
extern HFILE RunOutputFile;
int AppendRunBytes(const BYTE* bytes, std::size_t n);
int FlushRunBuffer();
void EmptyRunBuffer();

// Closes and deletes the work and run files and clears the file state.
void CloseSortFiles();
