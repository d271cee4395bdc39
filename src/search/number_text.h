// Number texts as the search engine's output and the about box show them:
// thousands grouping with the characters of the money format.
#pragma once

#include <cstddef>

#include "wintypes.h"

// Rewrites a number text in place ("-1234567.50" from the number format):
// the first "." becomes NumberFormat's decimal character, the integer
// digits are grouped in threes with its thousands character (a leading "-"
// stays in front), and with `withCurrency` the currency symbol goes before
// or after the number as the format says, without a blank. The result is
// built in a work area of 44 characters and cut to fit `size` (the
// buffer's size, terminator included).
void FormatWithThousands(LPSTR numberText, std::size_t size, int withCurrency);
