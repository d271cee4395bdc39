// Thousands grouping of number texts (see number_text.h).
#include "search/number_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "shell/settings.h"

namespace {

constexpr std::size_t kWorkAreaSize = 44;

}  // namespace

void FormatWithThousands(LPSTR numberText, std::size_t size, int withCurrency) {
  if (!numberText || size == 0) return;
  // The read stops at `size` bytes, so a buffer without a terminator is not overrun.
  std::string text(numberText, strnlen(numberText, size));
  std::string work;
  const bool symbolFirst = NumberFormat.symbolFirst != 0;
  if (withCurrency && symbolFirst) work += NumberFormat.currencySymbol;

  std::size_t point = text.find('.');
  std::string integer = text.substr(0, point);
  std::string decimals = point == std::string::npos ? std::string() : text.substr(point + 1);
  bool negative = !integer.empty() && integer[0] == '-';
  std::string digits = negative ? integer.substr(1) : integer;
  if (digits.size() > 3) {
    // The first group takes the digits left over from threes, or a full three when none are:
    // 1234567 gives 1, 234, 567, and 123456 gives 123, 456, so no separator leads the number.
    std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    if (negative) work += '-';
    work += digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) {
      work += NumberFormat.thousandsChar;
      work += digits.substr(i, 3);
    }
  } else {
    // Three digits or fewer need no grouping; `integer` still carries its "-", which the branch
    // above adds by hand.
    work += integer;
  }
  if (point != std::string::npos) {
    work += NumberFormat.decimalChar;
    work += decimals;
  }
  if (withCurrency && !symbolFirst) work += NumberFormat.currencySymbol;

  // Each limit leaves a byte for the terminator: with `size` 8, "1,234,567" is cut to "1,234,5".
  std::size_t keep = std::min({work.size(), kWorkAreaSize - 1, size - 1});
  std::memcpy(numberText, work.data(), keep);
  numberText[keep] = 0;
}
