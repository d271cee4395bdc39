// wsprintf and wvsprintf: the Windows formatting subset (integers,
// characters and strings; no floating point), with the output bounded to
// 1024 bytes as Windows bounds it, and a form bounded by the caller's
// buffer size. Floating point goes through the C run-time's snprintf.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kernel_text.h"

namespace {

// Widths and precisions above the output limit would only produce padding
// that is cut anyway.
constexpr int kFieldCap = static_cast<int>(kWsprintfLimit);

// Characters past the capacity are dropped silently, and Count gives what was stored, not the
// length the full text would have had. No terminator is written here; FormatInto keeps a byte for
// it.
class Output {
 public:
  Output(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void Put(char c) {
    if (count_ < capacity_) buffer_[count_++] = c;
  }
  void Put(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) Put(text[i]);
  }
  void Pad(char c, int n) {
    for (int i = 0; i < n; ++i) Put(c);
  }
  bool Full() const { return count_ >= capacity_; }
  std::size_t Count() const { return count_; }

 private:
  char* buffer_;
  std::size_t capacity_;
  std::size_t count_ = 0;
};

// A precision of -1 means none was given, which differs from 0: "%.0s" prints nothing, "%s" the
// whole text.
struct Field {
  bool left = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
  char size = 0;  // 'l', 'h' or 0
};

void PutPadded(Output& out, const Field& field, const char* text, std::size_t length) {
  const int pad = std::max(0, field.width - static_cast<int>(length));
  if (!field.left) out.Pad(' ', pad);
  out.Put(text, length);
  if (field.left) out.Pad(' ', pad);
}

// Digits are produced lowest first and put out in reverse. For -42 under "%06d" there are 2 digits
// and a sign, total 3, so zeros becomes 3 and the result is "-00042".
void PutNumber(Output& out, const Field& field, bool negative, std::uint32_t magnitude, int base,
               bool upperCase) {
  char digits[16];
  int n = 0;
  const char* alphabet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  // The body runs once even for 0, which so prints as one digit.
  do {
    digits[n++] = alphabet[magnitude % static_cast<unsigned>(base)];
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude != 0);

  char prefix[3] = {};
  int prefixLength = 0;
  if (negative) prefix[prefixLength++] = '-';
  if (base == 16 && field.alternate && !(n == 1 && digits[0] == '0')) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upperCase ? 'X' : 'x';
  }

  int zeros = std::max(0, field.precision - n);
  int total = prefixLength + zeros + n;
  // Zero padding is added to the zeros after the prefix, so a sign or 0x stays in front of them.
  // Left alignment or an explicit precision turns it off, and blanks fill the width instead.
  if (field.zero && !field.left && field.precision < 0 && field.width > total) {
    zeros += field.width - total;
    total = field.width;
  }
  const int pad = std::max(0, field.width - total);
  if (!field.left) out.Pad(' ', pad);
  out.Put(prefix, static_cast<std::size_t>(prefixLength));
  out.Pad('0', zeros);
  while (n > 0) out.Put(digits[--n]);
  if (field.left) out.Pad(' ', pad);
}

// The cap is applied at each digit, so a long run of digits cannot overflow the int. Without
// digits the result is 0, which makes "%.d" a precision of 0.
int ReadField(const char*& p) {
  int value = 0;
  while (*p >= '0' && *p <= '9') {
    value = std::min(kFieldCap, value * 10 + (*p - '0'));
    ++p;
  }
  return value;
}

// Returns the count stored and leaves the text unterminated. Once the output is full the loop
// ends, and the remaining arguments are never read.
std::size_t Format(char* buffer, std::size_t capacity, const char* format, va_list args) {
  Output out(buffer, capacity);
  const char* p = format;
  while (*p && !out.Full()) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    ++p;
    Field field;
    // Flags may come in any order. A leading 0 is taken here and not as part of the width: "%08d"
    // sets zero and then reads width 8.
    for (;; ++p) {
      if (*p == '-') {
        field.left = true;
      } else if (*p == '#') {
        field.alternate = true;
      } else if (*p == '0') {
        field.zero = true;
      } else {
        break;
      }
    }
    field.width = ReadField(p);
    if (*p == '.') {
      ++p;
      field.precision = ReadField(p);
    }
    if (*p == 'l' || *p == 'h') field.size = *p++;
    const char type = *p;
    // The format ended inside a field; leaving here keeps p from stepping past the terminator.
    if (type == 0) break;
    ++p;
    switch (type) {
      case 'd':
      case 'i': {
        std::int32_t v = va_arg(args, std::int32_t);
        // Only the low 16 bits count under 'h': 40000 prints as -25536 with "%hd" and as 40000
        // with "%hu".
        if (field.size == 'h') v = static_cast<std::int16_t>(v);
        // Negating as unsigned gives the lowest value, -2147483648, its right magnitude, where a
        // signed negation would overflow.
        const std::uint32_t magnitude =
            v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        PutNumber(out, field, v < 0, magnitude, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        std::uint32_t v = va_arg(args, std::uint32_t);
        if (field.size == 'h') v = static_cast<std::uint16_t>(v);
        PutNumber(out, field, false, v, type == 'u' ? 10 : 16, type == 'X');
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        PutPadded(out, field, &c, 1);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        // With a precision the text need not be terminated: "%.3s" looks at no more than 3 bytes.
        const std::size_t length = field.precision >= 0
                                       ? strnlen(s, static_cast<std::size_t>(field.precision))
                                       : std::strlen(s);
        PutPadded(out, field, s, length);
        break;
      }
      // An unknown type prints itself and takes no argument; "%%" gets its percent sign this way.
      default:
        out.Put(type);
        break;
    }
  }
  return out.Count();
}

// One byte of size is held back for the terminator, so a size of 1 gives an empty text. A null
// buffer or a size of 0 writes nothing and returns 0.
int FormatInto(char* buffer, std::size_t size, const char* format, va_list args) {
  if (!buffer || size == 0) return 0;
  if (!format) format = "";
  const std::size_t n = Format(buffer, size - 1, format, args);
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

// The caller's buffer size is unknown here, so the buffer must hold the whole output and its
// terminator, up to kWsprintfLimit bytes.
int wvsprintf(LPSTR buffer, LPCSTR format, va_list args) {
  return FormatInto(buffer, kWsprintfLimit, format, args);
}

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatInto(buffer, kWsprintfLimit, format, args);
  va_end(args);
  return n;
}

namespace platform {

// Output that does not fit is cut and still terminated. A result of size - 1 can therefore mean an
// exact fit or a cut text.
int FormatBoundedV(LPSTR buffer, std::size_t size, LPCSTR format, va_list args) {
  return FormatInto(buffer, size, format, args);
}

int FormatBounded(LPSTR buffer, std::size_t size, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatInto(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // namespace platform
