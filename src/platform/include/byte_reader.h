// The bounds-checked little-endian byte reader, and the matching writer.
//
// Every binary structure that comes from a file or another outside source
// (document file records, headers, index nodes, metafile records, the
// resource image) is decoded through a ByteReader over a span of the bytes
// read; it lives in the platform layer so that the layer's own decoders and
// the system share it. A read past the end yields zero and sets the sticky failure
// flag; the decoder reads a whole structure, checks Failed() once, and then
// checks how the fields relate before any of them is used. The reader never
// touches a byte outside its span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "wintypes.h"

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const BYTE> bytes) : bytes_(bytes) {}

  BYTE U8() {
    if (!Need(1)) return 0;
    return bytes_[pos_++];
  }
  WORD U16() {
    if (!Need(2)) return 0;
    WORD v = static_cast<WORD>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  SHORT I16() { return static_cast<SHORT>(U16()); }
  DWORD U32() {
    if (!Need(4)) return 0;
    DWORD v = static_cast<DWORD>(bytes_[pos_]) | (static_cast<DWORD>(bytes_[pos_ + 1]) << 8) |
              (static_cast<DWORD>(bytes_[pos_ + 2]) << 16) |
              (static_cast<DWORD>(bytes_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  LONG I32() { return static_cast<LONG>(U32()); }
  double F64() {
    if (!Need(8)) return 0.0;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // The next n bytes as a view into the reader's span. On failure the view
  // is empty and points at the span's end, so that copying size() bytes
  // from data() is always a valid call.
  std::span<const BYTE> Bytes(std::size_t n) {
    if (!Need(n)) return bytes_.subspan(bytes_.size());
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  // Copies n bytes into `out` (zeros on failure).
  void Copy(std::span<BYTE> out) {
    auto s = Bytes(out.size());
    if (s.size() == out.size()) {
      std::memcpy(out.data(), s.data(), s.size());
    } else {
      std::memset(out.data(), 0, out.size());
    }
  }
  // Everything left, as a view (empty on failure).
  std::span<const BYTE> Rest() { return Bytes(Remaining()); }
  // A NUL-terminated text; the NUL is consumed, not returned. No NUL before
  // the end fails.
  std::string Sz() {
    if (failed_) return {};
    auto rest = bytes_.subspan(pos_);
    std::size_t n = 0;
    while (n < rest.size() && rest[n] != 0) ++n;
    if (n == rest.size()) {
      Fail();
      return {};
    }
    pos_ += n + 1;
    return std::string(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n));
  }
  void Skip(std::size_t n) {
    if (Need(n)) pos_ += n;
  }
  // Moves to an absolute offset within the span; past the end fails.
  void Seek(std::size_t offset) {
    if (offset > bytes_.size()) {
      failed_ = true;
      pos_ = bytes_.size();
    } else {
      pos_ = offset;
    }
  }
  // The next byte without consuming it (0 at the end, without failing).
  BYTE Peek() const { return pos_ < bytes_.size() ? bytes_[pos_] : 0; }

  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  std::size_t Size() const { return bytes_.size(); }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  bool Failed() const { return failed_; }
  // Marks the reader failed, for a check of the caller's on what it read.
  void Fail() {
    failed_ = true;
    pos_ = bytes_.size();
  }

 private:
  bool Need(std::size_t n) {
    if (failed_ || n > bytes_.size() - pos_) {
      failed_ = true;
      pos_ = bytes_.size();
      return false;
    }
    return true;
  }

  std::span<const BYTE> bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// Appends little-endian values to a growing byte vector; Patch* overwrite
// bytes already written (positions filled in once a layout is known).
class ByteWriter {
 public:
  void U8(BYTE v) { bytes_.push_back(v); }
  void U16(WORD v) {
    U8(static_cast<BYTE>(v));
    U8(static_cast<BYTE>(v >> 8));
  }
  void I16(SHORT v) { U16(static_cast<WORD>(v)); }
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<BYTE>(v >> (8 * i)));
  }
  void F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) U8(static_cast<BYTE>(bits >> (8 * i)));
  }
  void Bytes(std::span<const BYTE> s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  // A text in a fixed field of `width` bytes, cut and padded with `pad`.
  void Fixed(std::span<const BYTE> text, std::size_t width, BYTE pad = 0) {
    for (std::size_t i = 0; i < width; ++i) U8(i < text.size() ? text[i] : pad);
  }
  void Fill(std::size_t n, BYTE v) { bytes_.insert(bytes_.end(), n, v); }

  void PatchU8(std::size_t at, BYTE v) { bytes_.at(at) = v; }
  void PatchU16(std::size_t at, WORD v) {
    PatchU8(at, static_cast<BYTE>(v));
    PatchU8(at + 1, static_cast<BYTE>(v >> 8));
  }
  void PatchU32(std::size_t at, DWORD v) {
    for (std::size_t i = 0; i < 4; ++i) PatchU8(at + i, static_cast<BYTE>(v >> (8 * i)));
  }

  std::size_t Size() const { return bytes_.size(); }
  const std::vector<BYTE>& Data() const { return bytes_; }
  std::vector<BYTE>& Data() { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};
