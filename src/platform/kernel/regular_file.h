// Opening and reading files for the layer's own readers (profile files,
// the drive map) and for the _l* calls: only regular files are opened.
// A FIFO, a device, a socket or a directory under a file name the program
// uses could block an open or a read for ever, or never end; such a name
// is refused before anything opens it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform::files {

enum class WholeRead { kOk, kMissing, kNotRegular, kFailed };

// Opens a native path with open(2) flags; refuses (-1, errno EACCES) a path
// that exists and is not a regular file. O_CLOEXEC is always added. The
// descriptor belongs to the caller.
int OpenRegular(const std::string& nativePath, int flags, mode_t perm);

// Reads at most `cap` bytes of a regular file into `out` (replacing what it
// held); `complete` is false when the file holds more than that.
WholeRead ReadRegularFile(const std::string& nativePath, std::size_t cap, std::string& out,
                          bool& complete);

}  // namespace platform::files
