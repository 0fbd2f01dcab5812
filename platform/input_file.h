// Whole input files for programs that only read them: a file is looked at
// before it is opened, so that a FIFO (which would block the open) or a device
// (which would never end) is never opened, and a file far larger than any real
// one of its kind is refused instead of read.
//
//   platform::InputFile input = platform::read_input_file("MESS.DEF", 4 << 20);
//   if (input.problem == platform::InputProblem::none) use(input.bytes);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class InputProblem {
  none,
  missing,      // no such file (or no such drive)
  not_regular,  // a directory, FIFO, device or socket
  too_large,    // longer than the limit given
  unreadable,   // exists, but could not be opened or read whole
};

struct InputFile {
  InputProblem problem = InputProblem::none;
  std::string bytes;  // the whole file when there is no problem
};

// What reading the file would meet, without opening it.
InputProblem check_input_file(std::string_view dos_path, std::size_t max_bytes);
// The whole file, opened for reading only; nothing is ever created.
InputFile read_input_file(std::string_view dos_path, std::size_t max_bytes);
// The first `count` bytes of a file of any length (all of a shorter one),
// opened as read_input_file opens it; never too_large.
InputFile read_input_start(std::string_view dos_path, std::size_t count);

}  // namespace platform
