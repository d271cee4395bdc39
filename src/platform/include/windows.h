// The umbrella header of the platform layer: everything the system may call.
// Each family has its own header; this one includes those that exist.
#pragma once

#include "wintypes.h"
#if __has_include("kernel.h")
#include "kernel.h"
#endif
#if __has_include("user.h")
#include "user.h"
#endif
#if __has_include("gdi.h")
#include "gdi.h"
#endif
#if __has_include("commdlg.h")
#include "commdlg.h"
#endif
#if __has_include("shellapi.h")
#include "shellapi.h"
#endif
#if __has_include("ole1.h")
#include "ole1.h"
#endif
#if __has_include("imaging.h")
#include "imaging.h"
#endif
#if __has_include("ddeml.h")
#include "ddeml.h"
#endif
#if __has_include("ctl3d.h")
#include "ctl3d.h"
#endif
