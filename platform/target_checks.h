// The checks that every change of a file makes of its target before anything
// is written: its directory opened beneath its drive, and the target itself a
// regular file (never a link) or absent. Internal to platform/.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "platform/confined_path.h"
#include "platform/dos_path.h"

namespace platform::target {

// The directory of `dos_path` on a ready drive, or nothing (the problem
// reported). `host`, when given, receives the resolved path.
std::optional<confined::Parent> parent_of(std::string_view dos_path, HostPath* host = nullptr);
// The same for `dos_path` already resolved to `resolved`.
std::optional<confined::Parent> parent_of(HostPath resolved, std::string_view dos_path,
                                          HostPath* host = nullptr);

// The status of the parent's entry, which must be a regular file (not a link)
// or, when `may_be_missing`, absent. False with the problem reported. The
// lookup's own status answers when `host` (the resolved path of that entry)
// has one, or knows the name is not there.
bool regular_or_missing(const confined::Parent& parent, std::string_view dos_path,
                        bool may_be_missing, struct stat& status, bool& exists,
                        const HostPath* host = nullptr);

}  // namespace platform::target
