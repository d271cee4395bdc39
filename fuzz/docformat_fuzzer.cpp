// libFuzzer entry point for the document file decoders: the input is taken
// as a whole document file and walked through the header, signature,
// record, old-record, record-text and format-trailer decoders; the OEM
// conversion of record text runs on every record of old files.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fixtures/format_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qel::WalkDocFile(std::span<const BYTE>(data, size));
  return 0;
}
