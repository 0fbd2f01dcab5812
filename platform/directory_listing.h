// The remembered listings of host directories, for finding a DOS name in
// another case without reading the whole directory each time. A board
// directory holds thousands of files, and the maintenance program asks for
// many names that do not exist yet (rename targets, probes for leftovers).
//
// Rules:
// - A listing is kept per directory (by device and inode, whatever path named
//   it), its names grouped by their ASCII lower-case form, and is used while
//   the directory's modification and change times (nanoseconds), size and link
//   count are what they were when it was read. Any change from outside shows
//   in those, so the next lookup reads the directory again.
// - A listing read while the directory's times are so recent that a change in
//   the same clock tick would not show in them is used once and read again on
//   the next lookup, until the file layer's own change confirms it.
// - The file layer's own creates, renames and removes edit the listings of the
//   directories they change when those were current just before, and note the
//   times after, so a run of renames never reads a directory again. A change
//   from outside made in the very clock tick of one of ours can go unseen, as
//   it could race with the lookup itself.
// - A name found in a listing is confirmed on the disk before it is used; when
//   it is gone, the directory is read again.
// - At most kDirectories listings are kept, the least recently used one goes.
// - Single-threaded: the programs run one thread.
// - A held directory (see directory_hold.h) is one that the program takes to
//   be written by itself alone: its listing, read once, answers every lookup
//   without looking at the directory again, and the file layer's own changes
//   edit it. Nothing else is checked against it until the hold ends.
//
//   directory_listing::Update update;   // the file layer, around a rename
//   update.remove(source_host_path);
//   update.add(target_host_path);
//   if (renameat2(...) == 0) update.done();
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::directory_listing {

inline constexpr std::size_t kDirectories = 32;

// The name in host directory `directory` ("" is the current one) that equals
// `name` when ASCII case is ignored, the first such in byte order; nothing
// when there is none or the directory cannot be read.
std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view name);
// The same, saying also whether the directory is there.
std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view name,
                                              bool& present);

// How many times a directory has been read (for tests and measurements).
std::size_t directory_reads();

// Calls `each` with the name and type (DT_REG ...) of every entry of the open
// directory `fd` from its position on, "." and ".." left out, in large reads
// straight from the kernel; false when a read failed (the entries before it
// were given). Internal to platform/.
bool read_entries(int fd, const std::function<void(std::string_view, unsigned char)>& each);

// A held directory: its descriptor (opened beneath its base), where it is and
// the names in it with their types (DT_REG ..., DT_UNKNOWN for a name the
// file layer added).
struct Held {
  std::string key;  // the resolution's key of the directory
  // The DOS path of the directory with its separator, as the hold named it
  // (drive-letter form only; "" when paths are not matched against it), and
  // the drive's root it resolved from: a file named right after it is looked
  // up without taking its path apart.
  std::string dos_prefix;
  std::string base;
  std::string path;   // host path
  std::string below;  // the path below its base
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::unordered_map<std::string, unsigned char> types;
  // ASCII lower-case form -> the names of that form, in byte order.
  std::unordered_map<std::string, std::vector<std::string>> groups;

  // The name itself when it is there, else the first in another case.
  const std::string* find(std::string_view name) const;
  void insert(const std::string& name, unsigned char type);
  void erase(const std::string& name);
};

// Takes over `held` (its fd included); false when the directory is held
// already (the fd is then closed).
bool hold(Held held);
// Ends the hold of the directory with that key and closes its descriptor.
void release(const std::string& key);
const Held* held_by_key(const std::string& key);
// The held directory whose dos_prefix `dos_path` starts with.
const Held* held_by_prefix(std::string_view dos_path);

// The changes one operation of the file layer makes, noted before it runs.
class Update {
 public:
  // The last component of `host_path` is going to exist in its directory.
  void add(std::string_view host_path);
  // The last component of `host_path` is going away.
  void remove(std::string_view host_path);
  // The operation succeeded: the noted changes are applied to the listings
  // that were current before it. Without done() nothing is applied, and a
  // changed directory is read again at the next lookup.
  void done();

 private:
  struct Edit {
    dev_t device;
    ino_t inode;
    std::string directory;
    std::string name;
    bool added;
    bool held;  // an edit of a held directory's listing
  };
  void note(std::string_view host_path, bool added);
  std::vector<Edit> edits_;
};

}  // namespace platform::directory_listing
