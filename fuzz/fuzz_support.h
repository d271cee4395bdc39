// What the fuzz entry points share: one headless session of the layer per
// process (started on first use, with a temporary Windows directory and
// message boxes and dialogs answered without showing anything), a work
// folder for the files an entry point writes, a memory DC to draw into, and
// the little-endian writers the seed maker builds its inputs with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

namespace fuzz {

// Starts the session once; later calls do nothing. Every entry point calls
// it first.
void StartSession();

// Forgets the message boxes and dialogs recorded so far, so that a long
// run does not keep every one.
void ForgetRecordedBoxes();

// The process's own temporary folder (made by StartSession), ending in "/".
const std::string& WorkDirectory();

// Writes `size` bytes to `name` in the work folder and returns its path.
std::string WriteWorkFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// Starts the session and the program's file engine once: the settings of a
// fresh program kept in the work folder, lock retries without a wait, the
// swap memory, a line table and the file engine. Later calls do nothing.
void StartFileEngine();
// Before one input: `path` becomes the document file, with an empty header
// area and the file engine's per-file state as a file just named meets it
// (no results window, no read-only request, no error logged, no document
// start, the drive retry armed).
void BeginDocumentFile(const std::string& path);
// After one input: the lines freed and the document file closed.
void EndDocumentFile();

// A memory DC with a 24-bit bitmap of kDrawWidth x kDrawHeight selected,
// made once; entry points draw into it and never delete it.
constexpr int kDrawWidth = 96;
constexpr int kDrawHeight = 64;
HDC DrawingDc();

// Little-endian appends for the seeds built in code.
using Bytes = std::vector<BYTE>;
void Put16(Bytes& out, unsigned v);
void Put32(Bytes& out, DWORD v);
void PutBytes(Bytes& out, const Bytes& bytes);

}  // namespace fuzz
