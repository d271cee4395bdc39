// KERNEL family of the platform layer: memory, recovery point, files,
// paths and DOS services, profile files, resources, text and code pages.
#pragma once

#include "wintypes.h"
#include "kernel_paths.h"

#if __has_include("kernel_memory.h")
#include "kernel_memory.h"
#endif
#if __has_include("kernel_files.h")
#include "kernel_files.h"
#endif
#if __has_include("kernel_profile.h")
#include "kernel_profile.h"
#endif
#if __has_include("kernel_text.h")
#include "kernel_text.h"
#endif
#if __has_include("kernel_resources.h")
#include "kernel_resources.h"
#endif
