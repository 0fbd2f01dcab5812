// What the maintenance journal needs of the file layer beyond open, rename,
// remove and the save service: a file's identity and state (to tell later
// whether it changed since a run left it) and a private directory for the
// kept copies.
//
//   platform::FileState after = platform::file_state("A:\\MESS\\NEWS\\MTEXT.DAT");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FileState {
  bool present = false;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // modification time, nanoseconds since 1970
  bool operator==(const FileState&) const = default;
};

// The state of a regular file; not present when there is none (or the path
// names a directory or a drive that is not ready).
FileState file_state(std::string_view dos_path);

// Writes the directory entry changes of the file's directory through to disk.
bool commit_directory_of(std::string_view dos_path);

// A checksum of a regular file's size and its first and last 64 KiB (0 when
// there is no such file): enough to tell a file that a run left from one
// changed since, whatever its inode, without reading it whole.
std::uint64_t sample_checksum(std::string_view dos_path);

// What stands at a name, never following a link there.
enum class EntryKind { none, regular, directory, link, other };
EntryKind entry_kind(std::string_view dos_path);

// Creates a directory that only its owner may enter; true when it is there
// (a link or anything but a directory there: false, nothing done).
bool make_private_directory(std::string_view dos_path);
// Removes the regular files of a private directory and the directory itself,
// never following a link at it or in it. True when it is gone or was never
// there; false when the name is a link or no directory (left as it is) or a
// file could not be removed.
bool remove_private_directory(std::string_view dos_path);
// The names in a directory (without "." and ".."), in no particular order.
std::vector<std::string> directory_names(std::string_view dos_path);

}  // namespace platform
