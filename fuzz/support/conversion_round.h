// One text-to-binary conversion of KZDEFCV, run in-process on a definition
// file made of the input. Whatever the file holds, a run ends with exit code 0
// or 255, writes only its own files in the current directory, and writes
// nothing after an error. A binary written from a definition file converts
// back to text and to binary again, as far as the writer of that mode can
// express what it read (see Round).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kz_fuzz {

struct ConversionMode {
  const char* word;  // the mode argument
  const char* definition;
  std::vector<const char*> binaries;
};

extern const ConversionMode kSystemMode, kChannelMode, kMessageBoardMode, kFileBoardMode;

enum class Round {
  // The text written back may not convert again: the positional writers
  // (channels, boards) leave texts unquoted, so a command or label with a
  // blank comes back cut, and an empty one as a blank line, which the reader
  // skips, so that every later line moves up by one.
  once,
  // The system record of the second round keeps its settings through every
  // further one (its writer quotes what needs quoting; see system_round.h).
  stable,
};

void convert_definition(const std::uint8_t* data, std::size_t size, const ConversionMode& mode,
                        Round round);

}  // namespace kz_fuzz
