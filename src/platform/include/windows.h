// The umbrella header of the platform layer: everything the system may call,
// one header per API family.
#pragma once

#include "wintypes.h"
#include "kernel.h"
#include "user.h"
#include "gdi.h"
#include "commdlg.h"
#include "shellapi.h"
#include "ole1.h"
#include "imaging.h"
#include "ddeml.h"
#include "ctl3d.h"
