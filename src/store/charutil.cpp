// The character utilities of the document store: the program's case
// folding table, DOS record text conversion, the bounded linear copy,
// scrambling and the drive test.
#include "store/charutil.h"

#include "kernel_text.h"

namespace {

constexpr BYTE kEsc = 27;

constexpr std::array<BYTE, 256> MakeCaseFoldTable() {
  std::array<BYTE, 256> t{};
  for (int c = 0; c < 256; ++c) {
    BYTE v = static_cast<BYTE>(c);
    if (c == 0 || c == kEsc) {
      v = static_cast<BYTE>(c);
    } else if (c < 32) {
      v = 32;
    } else if ((c >= 'a' && c <= 'z') || c >= 224) {
      v = static_cast<BYTE>(c - 32);
    }
    t[static_cast<std::size_t>(c)] = v;
  }
  return t;
}

}  // namespace

const std::array<BYTE, 256> CaseFoldTable = MakeCaseFoldTable();

WORD UpperChar(WORD value) {
  return static_cast<WORD>((value & 0xFF00u) | CaseFoldTable[value & 0xFFu]);
}

void UpperString(LPSTR text) {
  if (text == nullptr) return;
  for (; *text != 0; ++text) {
    *text = static_cast<char>(CaseFoldTable[static_cast<BYTE>(*text)]);
  }
}

void OemToAnsiRecordText(std::span<BYTE> record) {
  constexpr std::size_t kTextStart = 9;
  if (record.size() <= kTextStart) return;
  std::size_t i = kTextStart;
  if (record[i] == 1) ++i;
  const std::size_t end = record.size();
  auto isEnd = [&](std::size_t at) { return at >= end || record[at] == 0 || record[at] == 1; };

  while (!isEnd(i)) {
    BYTE b = record[i];
    if (b < 32) {
      // An ESC takes the byte after it along, unless that byte ends the
      // text: the terminator must stay visible to the walk.
      if (b == kEsc && !isEnd(i + 1)) {
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    const std::size_t runStart = i;
    bool endedBefore255 = false;
    if (record[i] == 255) record[i] = ' ';
    while (i < end && record[i] >= 32) {
      if (record[i] == 247) {
        record[i] = 21;
      } else if (record[i] == 255) {
        if (i + 1 < end && record[i + 1] > 32) {
          endedBefore255 = true;
          break;
        }
        record[i] = ' ';
      }
      ++i;
    }
    // 247 was turned into 21 above (the OEM section sign); converting the
    // run maps it with the rest, so the run length is what was walked.
    OemToAnsiBuff(reinterpret_cast<LPCSTR>(&record[runStart]),
                  reinterpret_cast<LPSTR>(&record[runStart]), static_cast<UINT>(i - runStart));
    if (endedBefore255) {
      record[i] = 160;
      ++i;
    }
  }
}

WORD CopyFromLinear(std::span<const BYTE> source, std::span<BYTE> dest, WORD n) {
  std::size_t head = n;
  if (head > source.size()) head = source.size();
  if (head > dest.size()) head = dest.size();
  for (std::size_t i = 0; i < head; ++i) dest[i] = source[i];
  if (head < n || head >= dest.size()) return 0;

  std::size_t out = head;
  std::size_t in = n;
  WORD length = 0;
  while (in < source.size() && source[in] != 0 && out + 1 < dest.size()) {
    dest[out++] = source[in++];
    ++length;
  }
  dest[out] = 0;
  return length;
}

DWORD XorScramble(std::span<BYTE> buffer, DWORD key) {
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    buffer[i] = static_cast<BYTE>(buffer[i] ^ static_cast<BYTE>(key + i));
  }
  return key + static_cast<DWORD>(buffer.size());
}

int CheckDriveReady(char) {
  return 0;
}
