// The query bar: the frame's child of class "NX_Commandline" (control id
// 1237) with the "Suche" button, the query line (an editable drop-down
// combo box whose list is the history of the last queries, kept in the
// settings section [Commandline Search List]) and the states of its two
// toggle buttons (exact search 6450, fuzzy search 6475).
//
// Enter in the line or a press on "Suche" hands the line's text to
// RunQuery over the file of the active document window; the fuzzy button
// acts for one search.
#pragma once

#include <span>

#include "shell/toolbar.h"
#include "windows.h"

// The bar's window (control id 1237); none until it is created.
extern HWND QueryBarWindow;
// 1 while the fuzzy button (6475) is down: the next search from the bar is
// fuzzy.
extern BYTE FuzzyToggle;

// The bar's history: at most this many entries, newest first.
constexpr int kQueryHistoryCount = 20;

// Sets the state (100 up, 200 down, 400 disabled, 500 enabled) of the
// first of the bar's buttons that carries `id`; nothing when none does.
void SetSearchButtonState(WORD id, WORD state);
// Lays the bar's toggle buttons out from SearchButtonLayout against the
// bar's right edge (6450 at right - 49, 6475 at right - 26).
void LayoutSearchButtons(HWND hwnd);
// The bar's button records (none while there is no bar).
std::span<const ToolButton> SearchButtons();
// The last state set for `id` (0 when none was set since the reset).
WORD SearchButtonState(WORD id);
void ResetSearchButtonStates();

// The bar's edit field (the query line's edit), none while there is no
// bar.
HWND QueryBarEditField();
// The query line (the combo box), none while there is no bar.
HWND QueryBarLine();

// Enables or disables the bar's "Suche" button.
void EnableSearchRunButton(BOOL enable);
BOOL SearchRunButtonEnabled();

// The query bar window's procedure.
LRESULT CO_LINEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The subclass procedure of the query line's edit control.
LRESULT COMMANDLINEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The subclass procedure of the "Suche" button.
LRESULT CO_LINEBUTTONSUBPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
