// The [intl] section of WIN.INI made from the Linux locale: number and
// currency punctuation, the date and time pictures, the measurement
// system. The locale is opened with newlocale and read with nl_langinfo_l,
// so the process-wide C locale (which strtod and printf use) stays "C".
#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "kernel_paths.h"
#include "kernel_profile.h"

namespace platform {
namespace {

// Turns a locale into key and value pairs in two steps. ReadLocaleFacts copies what the C library
// knows into a LocaleFacts of plain UTF-8 strings and numbers, and IntlFromLocale makes
// Windows-1252 text and Windows codes from it without touching the locale again. CurrentIntlValues
// runs both for the name kept here, on each call, so a name set by SetIntlLocale counts from the
// next call on.
std::string gIntlLocale;

std::string Item(locale_t loc, nl_item item) {
  const char* s = nl_langinfo_l(item, loc);
  return s ? std::string(s) : std::string();
}

// A one-byte numeric item of LC_MONETARY; CHAR_MAX means "not given".
int ByteItem(locale_t loc, nl_item item, int fallback) {
  const char* s = nl_langinfo_l(item, loc);
  if (!s || static_cast<unsigned char>(s[0]) == CHAR_MAX) return fallback;
  return static_cast<unsigned char>(s[0]);
}

// Windows-1252 text of a locale text, or empty when a character has no
// Windows-1252 form.
std::string ToAnsi(const std::string& utf8) {
  const std::string ansi = Utf8ToAnsi(utf8);
  // A '?' that the input did not have is taken as the mark of a replaced character, and the whole
  // text is dropped rather than shown with a hole in it.
  if (ansi.find('?') != std::string::npos && utf8.find('?') == std::string::npos) return {};
  return ansi;
}

// A strftime date format as a Windows date picture ("%d.%m.%Y" gives
// "dd.MM.yyyy"); empty when it holds a conversion with no picture form.
std::string DatePicture(const std::string& format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    ++i;
    // Flags and modifiers between '%' and the letter are skipped, so "%-d" and "%Ey" give the same
    // pictures as "%d" and "%y". A format that ends before the letter gives an empty picture.
    while (i < format.size() &&
           std::string_view("EO-_0^#").find(format[i]) != std::string_view::npos)
      ++i;
    if (i >= format.size()) return {};
    switch (format[i]) {
      case 'd':
        out += "dd";
        break;
      case 'e':
        out += "d";
        break;
      case 'm':
        out += "MM";
        break;
      case 'y':
        out += "yy";
        break;
      case 'Y':
        out += "yyyy";
        break;
      case 'b':
      case 'h':
        out += "MMM";
        break;
      case 'B':
        out += "MMMM";
        break;
      case 'a':
        out += "ddd";
        break;
      case 'A':
        out += "dddd";
        break;
      case 'D':
        out += "MM/dd/yy";
        break;
      case 'F':
        out += "yyyy-MM-dd";
        break;
      case 'n':
      case 't':
        out += ' ';
        break;
      case '%':
        out += '%';
        break;
      default:
        return {};
    }
  }
  return out;
}

bool IsPictureLetter(char c) {
  return c == 'd' || c == 'M' || c == 'y';
}

struct TimeFacts {
  bool twentyFour = true;
  bool leadingZero = true;
  std::string separator = ":";
};

// Looks only for the first hour conversion, or for one that stands for a whole time. "%I.%M" gives
// a 12-hour clock with leading zero and "."; "%T" and "%R" keep the defaults, and "%r" changes
// only the clock to 12 hours.
TimeFacts ReadTimeFormat(const std::string& format) {
  TimeFacts t;
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t j = i + 1;
    while (j < format.size() &&
           std::string_view("EO-_0^#").find(format[j]) != std::string_view::npos)
      ++j;
    if (j >= format.size()) break;
    const char c = format[j];
    if (c == 'H' || c == 'k' || c == 'I' || c == 'l') {
      t.twentyFour = c == 'H' || c == 'k';
      t.leadingZero = c == 'H' || c == 'I';
      // A byte from 0x80 up belongs to a longer UTF-8 character, and cutting it out alone would
      // leave broken text, so ":" stays. It also stays when another conversion follows at once.
      if (j + 1 < format.size() && format[j + 1] != '%' &&
          static_cast<unsigned char>(format[j + 1]) < 0x80)
        t.separator = format.substr(j + 1, 1);
      return t;
    }
    if (c == 'T' || c == 'R' || c == 'r') {
      t.twentyFour = c != 'r';
      return t;
    }
    // Going on behind the conversion letter keeps "%%H" from being read as an hour: the second '%'
    // is consumed here and 'H' is then plain text.
    i = j;
  }
  return t;
}

}  // namespace

LocaleFacts ReadLocaleFacts(const std::string& localeName) {
  locale_t loc = newlocale(LC_ALL_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
  // An unknown or uninstalled locale falls back to "C"; if even that cannot be opened, the
  // defaults of LocaleFacts are returned.
  if (!loc) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  LocaleFacts f;
  if (!loc) return f;
  f.decimal = Item(loc, RADIXCHAR);
  f.thousands = Item(loc, THOUSEP);
  // Some locales group digits only in money amounts, so the monetary separator stands in for a
  // missing numeric one.
  if (f.thousands.empty()) f.thousands = Item(loc, MON_THOUSANDS_SEP);
  f.currency = Item(loc, CURRENCY_SYMBOL);
  f.currencyFirst = ByteItem(loc, P_CS_PRECEDES, 1) != 0;
  f.currencySpace = ByteItem(loc, P_SEP_BY_SPACE, 0) != 0;
  f.currencyDigits = ByteItem(loc, FRAC_DIGITS, 2);
  f.dateFormat = Item(loc, D_FMT);
  f.timeFormat = Item(loc, T_FMT);
  f.am = Item(loc, AM_STR);
  f.pm = Item(loc, PM_STR);
  f.metric = ByteItem(loc, _NL_MEASUREMENT_MEASUREMENT, 1) != 2;
  f.countryCode = Item(loc, _NL_TELEPHONE_INT_PREFIX);
  f.countryName = Item(loc, _NL_ADDRESS_COUNTRY_NAME);
  f.language = Item(loc, _NL_ADDRESS_LANG_TERM);
  // Item has copied every string by now; the pointers from nl_langinfo_l must not be used once the
  // locale is freed.
  freelocale(loc);
  return f;
}

// Text that is missing or has no Windows-1252 form leaves its key out instead of writing it empty;
// s1159 and s2359 are the exceptions.
std::vector<std::pair<std::string, std::string>> IntlFromLocale(const LocaleFacts& f) {
  std::vector<std::pair<std::string, std::string>> v;
  auto add = [&v](const char* key, const std::string& value) { v.emplace_back(key, value); };

  if (const std::string s = ToAnsi(f.countryCode);
      !s.empty() && s.find_first_not_of("0123456789") == std::string::npos)
    add("iCountry", s);
  if (const std::string s = ToAnsi(f.countryName); !s.empty()) add("sCountry", s);
  if (const std::string s = ToAnsi(f.language); !s.empty()) add("sLanguage", s);

  const std::string decimal = ToAnsi(f.decimal);
  if (!decimal.empty()) add("sDecimal", decimal);
  std::string thousands = ToAnsi(f.thousands);
  // Thin and narrow no-break spaces have no Windows-1252 form.
  if (thousands.empty() && !f.thousands.empty()) thousands.assign(1, ' ');
  if (!thousands.empty()) add("sThousand", thousands);
  // With a decimal comma a list such as "1,5;2" needs another separator to stay readable.
  add("sList", decimal == "," ? ";" : ",");
  add("iDigits", "2");
  add("iMeasure", f.metric ? "0" : "1");

  if (const std::string s = ToAnsi(f.currency); !s.empty()) add("sCurrency", s);
  add("iCurrency", f.currencyFirst ? (f.currencySpace ? "2" : "0") : (f.currencySpace ? "3" : "1"));
  // The negative form follows the same two facts as iCurrency, with the minus sign in front: 1 is
  // "-$1", 9 is "-$ 1", 5 is "-1$" and 8 is "-1 $".
  add("iNegCurr", f.currencyFirst ? (f.currencySpace ? "9" : "1") : (f.currencySpace ? "8" : "5"));
  add("iCurrDigits", std::to_string(f.currencyDigits));

  const std::string picture = ToAnsi(DatePicture(f.dateFormat));
  if (!picture.empty()) {
    add("sShortDate", picture);
    // The first picture letter decides the order: month 0, day 1, year 2. "dd.MM.yyyy" gives iDate
    // 1, sDate "." and the long date with "d." in it.
    int order = -1;
    for (char c : picture) {
      if (c == 'M' || c == 'd' || c == 'y') {
        order = c == 'M' ? 0 : c == 'd' ? 1 : 2;
        break;
      }
    }
    std::string separator;
    const std::size_t first = picture.find_first_of("dMy");
    // The separator is the one character after the first run of picture letters. A picture like
    // "yyyyMMdd" is a single run to the end and gives no sDate.
    if (first != std::string::npos) {
      std::size_t i = first;
      while (i < picture.size() && IsPictureLetter(picture[i])) ++i;
      if (i < picture.size()) separator = picture.substr(i, 1);
    }
    if (!separator.empty()) add("sDate", separator);
    if (order >= 0) {
      add("iDate", std::to_string(order));
      const char* longDate = order == 0         ? "dddd, MMMM dd, yyyy"
                             : order == 2       ? "yyyy MMMM d"
                             : separator == "." ? "dddd, d. MMMM yyyy"
                                                : "dddd d MMMM yyyy";
      add("sLongDate", longDate);
    }
  }

  if (!f.timeFormat.empty()) {
    const TimeFacts t = ReadTimeFormat(f.timeFormat);
    add("iTime", t.twentyFour ? "1" : "0");
    add("iTLZero", t.leadingZero ? "1" : "0");
    add("sTime", t.separator);
    // Both markers are written even when the locale has none, as is common with 24-hour clocks.
    add("s1159", ToAnsi(f.am));
    add("s2359", ToAnsi(f.pm));
  }
  return v;
}

std::vector<std::pair<std::string, std::string>> CurrentIntlValues() {
  return IntlFromLocale(ReadLocaleFacts(gIntlLocale));
}

namespace testing {
void SetIntlLocale(const std::string& localeName) {
  gIntlLocale = localeName;
}
}  // namespace testing

}  // namespace platform
