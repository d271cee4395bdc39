// The query bar's services that the command states call: its window, the
// states of its two toggle buttons and of its "Suche" button, and the
// one-search fuzzy flag. The bar itself is built with the query bar; until
// then the states last set are kept here so that callers and tests see
// them.
#pragma once

#include "windows.h"

// The bar's window (control id 1237); none until it is created.
extern HWND QueryBarWindow;
// 1 while the fuzzy button (6475) is down: the next search from the bar is
// fuzzy.
extern BYTE FuzzyToggle;

// Sets the state (100 up, 200 down, 400 disabled, 500 enabled) of the
// first of the bar's buttons that carries `id`; nothing when none does.
void SetSearchButtonState(WORD id, WORD state);
// The last state set for `id` (0 when none was set since the reset).
WORD SearchButtonState(WORD id);
void ResetSearchButtonStates();

// The bar's edit field (the query line's edit), none while there is no
// bar.
HWND QueryBarEditField();

// Enables or disables the bar's "Suche" button.
void EnableSearchRunButton(BOOL enable);
BOOL SearchRunButtonEnabled();

// The query bar window's procedure: the default processing until the
// query bar itself is built.
LRESULT CO_LINEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
