#include "platform/input_file.h"

#include <sys/stat.h>

#include "platform/dos_path.h"
#include "platform/file.h"

namespace platform {

namespace {

InputProblem look_at(std::string_view dos_path, std::size_t max_bytes, std::size_t& size) {
  const HostPath host = resolve_dos_path(dos_path);
  if (host.status != PathStatus::ok) return InputProblem::missing;
  struct stat status;
  if (stat(host.path.c_str(), &status) != 0) return InputProblem::missing;
  if (!S_ISREG(status.st_mode)) return InputProblem::not_regular;
  size = static_cast<std::size_t>(status.st_size);
  return size > max_bytes ? InputProblem::too_large : InputProblem::none;
}

}  // namespace

InputProblem check_input_file(std::string_view dos_path, std::size_t max_bytes) {
  std::size_t size = 0;
  return look_at(dos_path, max_bytes, size);
}

InputFile read_input_file(std::string_view dos_path, std::size_t max_bytes) {
  InputFile input;
  std::size_t size = 0;
  input.problem = look_at(dos_path, max_bytes, size);
  if (input.problem != InputProblem::none) return input;
  std::unique_ptr<File> file = File::open(dos_path, Intent::read);
  if (!file) {
    input.problem = InputProblem::unreadable;
    return input;
  }
  // One byte more than it had tells a file that grew since it was looked at;
  // it is read again up to the limit.
  input.bytes.resize(size + 1);
  const std::size_t got = file->read(input.bytes.data(), input.bytes.size());
  input.bytes.resize(got);
  if (got > size && !file->error()) {
    input.bytes.resize(max_bytes + 1);
    input.bytes.resize(got + file->read(input.bytes.data() + got, max_bytes + 1 - got));
  }
  if (file->error()) {
    input.problem = InputProblem::unreadable;
    input.bytes.clear();
  } else if (input.bytes.size() > max_bytes) {
    input.problem = InputProblem::too_large;
    input.bytes.clear();
  }
  return input;
}

}  // namespace platform
