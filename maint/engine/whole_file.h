// The scratch file name that the maintenance runs use beside a file they
// build in place of another: "<base name>.$$$" in the same directory, a valid
// DOS name that the journal can name (the save service picks its own).
#pragma once

#include <string>
#include <string_view>

namespace maint {

std::string scratch_path_of(std::string_view path);

}  // namespace maint
