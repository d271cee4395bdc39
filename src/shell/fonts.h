// The font lists' face table: 250 records of 50 bytes, allocated
// zero-filled at start and filled by the toolbar from the fonts of the
// system. The font lists themselves come with the toolbar; until then the
// table stays empty.
#pragma once

#include "wintypes.h"

constexpr DWORD kFaceTableEntries = 250;
constexpr DWORD kFaceTableEntrySize = 50;
constexpr DWORD kFaceTableSize = kFaceTableEntries * kFaceTableEntrySize;

// 0 until start-up allocates it.
extern HGLOBAL FaceTable;
