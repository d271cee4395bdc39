// Inside the SHELL family: what its two files share.
#pragma once

namespace platform {

// Forgets every drop and every window that accepts files.
void ResetDrops();

}  // namespace platform
