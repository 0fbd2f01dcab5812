// Remembered directory listings; the rules are in directory_listing.h.
#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/sjis_bytes.h"

namespace platform::directory_listing {

namespace {

// What a directory's status says about its entries: any change of an entry
// moves the times, and often the size or link count too.
struct DirectoryState {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  off_t size = 0;
  nlink_t links = 0;
};

DirectoryState state_of(const struct stat& status) {
  return {status.st_dev,  status.st_ino,  status.st_mtim,
          status.st_ctim, status.st_size, status.st_nlink};
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_state(const DirectoryState& a, const DirectoryState& b) {
  return a.device == b.device && a.inode == b.inode && same_time(a.modified, b.modified) &&
         same_time(a.changed, b.changed) && a.size == b.size && a.links == b.links;
}

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Whether a change made after `started` is sure to move the times away from
// those in `state`: the file system stamps changes with a clock that moves in
// ticks (a few milliseconds; whole seconds where the times carry no
// nanoseconds), so the times must lie more than a tick before `started`.
bool settled(const DirectoryState& state, const timespec& started) {
  const std::int64_t latest = std::max(nanoseconds(state.modified), nanoseconds(state.changed));
  const bool whole_seconds = state.modified.tv_nsec == 0 && state.changed.tv_nsec == 0;
  const std::int64_t tick = whole_seconds ? 2000000000 : 50000000;
  return nanoseconds(started) - latest > tick;
}

std::string folded_name(std::string_view name) {
  return fold_single_byte_case(name);
}

using NameGroups = std::unordered_map<std::string, std::vector<std::string>>;

// Adds `name` to its group, which keeps its names in byte order.
void insert_name(NameGroups& groups, const std::string& name) {
  std::vector<std::string>& names = groups[folded_name(name)];
  const auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.insert(at, name);
}

void erase_name(NameGroups& groups, const std::string& name) {
  const auto group = groups.find(folded_name(name));
  if (group == groups.end()) return;
  std::vector<std::string>& names = group->second;
  const auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at != names.end() && *at == name) names.erase(at);
  if (names.empty()) groups.erase(group);
}

struct Listing {
  DirectoryState state;
  // False when the listing was read too soon after a change to vouch for
  // the next lookup.
  bool confirmed = false;
  std::uint64_t last_used = 0;
  // ASCII lower-case form -> the names of that form, in byte order.
  std::unordered_map<std::string, std::vector<std::string>> groups;

  const std::string* first(std::string_view name) const {
    const auto group = groups.find(folded_name(name));
    return group == groups.end() ? nullptr : &group->second.front();
  }
  void insert(const std::string& name) { insert_name(groups, name); }
  void erase(const std::string& name) { erase_name(groups, name); }
};

std::vector<Listing> listings;
std::vector<std::unique_ptr<Held>> held_directories;
// The holds by their DOS prefix (those that have one); the first hold of a
// prefix answers, as in the order of holding.
std::unordered_map<std::string, const Held*> held_by_dos_prefix;
std::uint64_t use_count = 0;
std::size_t reads = 0;

Listing* find_listing(dev_t device, ino_t inode) {
  for (Listing& listing : listings)
    if (listing.state.device == device && listing.state.inode == inode) return &listing;
  return nullptr;
}

void forget(const Listing* listing) {
  listings.erase(listings.begin() + (listing - listings.data()));
}

// Keeps `listing` in place of the one of the same directory, or of the least
// recently used one when all places are taken.
const Listing& keep(Listing listing) {
  listing.last_used = ++use_count;
  Listing* place = find_listing(listing.state.device, listing.state.inode);
  if (place == nullptr && listings.size() >= kDirectories) {
    place = &*std::min_element(
        listings.begin(), listings.end(),
        [](const Listing& a, const Listing& b) { return a.last_used < b.last_used; });
  }
  if (place == nullptr) return listings.emplace_back(std::move(listing));
  *place = std::move(listing);
  return *place;
}

// The directory as it is now, or nothing when it cannot be opened.
// `keepable` is false when its status could not be taken or it could not be
// read to its end: such a listing serves the one lookup and is not kept.
std::optional<Listing> read_listing(const char* directory, bool& keepable) {
  timespec started{};
  clock_gettime(CLOCK_REALTIME, &started);
  const int fd = ::open(directory, O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  ++reads;
  struct stat before, after;
  keepable = fstat(fd, &before) == 0;
  Listing listing;
  const bool whole = read_entries(
      fd, [&](std::string_view name, unsigned char) { listing.insert(std::string(name)); });
  keepable = keepable && whole && fstat(fd, &after) == 0;
  ::close(fd);
  if (keepable) {
    listing.state = state_of(before);
    listing.confirmed =
        same_state(listing.state, state_of(after)) && settled(listing.state, started);
  }
  return listing;
}

std::string join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool present(const std::string& directory, const std::string& name) {
  struct stat status;
  return lstat(join(directory, name).c_str(), &status) == 0;
}

std::optional<std::string> first_of(const Listing& listing, std::string_view name) {
  const std::string* first = listing.first(name);
  if (first == nullptr) return std::nullopt;
  return *first;
}

const char* directory_argument(const std::string& directory) {
  return directory.empty() ? "." : directory.c_str();
}

Held* held_by_path(std::string_view directory) {
  for (const std::unique_ptr<Held>& held : held_directories)
    if (held->path == directory) return held.get();
  return nullptr;
}

Held* held_by_identity(dev_t device, ino_t inode) {
  for (const std::unique_ptr<Held>& held : held_directories)
    if (held->device == device && held->inode == inode) return held.get();
  return nullptr;
}

}  // namespace

const std::string* Held::find(std::string_view name) const {
  const auto exact = types.find(std::string(name));
  if (exact != types.end()) return &exact->first;
  const auto group = groups.find(folded_name(name));
  return group == groups.end() ? nullptr : &group->second.front();
}

void Held::insert(const std::string& name, unsigned char type) {
  if (!types.emplace(name, type).second) return;
  insert_name(groups, name);
}

void Held::erase(const std::string& name) {
  if (types.erase(name) == 0) return;
  erase_name(groups, name);
}

bool hold(Held held) {
  if (held_by_key(held.key) != nullptr || held_by_identity(held.device, held.inode) != nullptr) {
    ::close(held.fd);
    return false;
  }
  held_directories.push_back(std::make_unique<Held>(std::move(held)));
  const Held* added = held_directories.back().get();
  if (!added->dos_prefix.empty()) held_by_dos_prefix.try_emplace(added->dos_prefix, added);
  return true;
}

void release(const std::string& key) {
  for (auto at = held_directories.begin(); at != held_directories.end(); ++at) {
    if ((*at)->key != key) continue;
    if (const auto indexed = held_by_dos_prefix.find((*at)->dos_prefix);
        indexed != held_by_dos_prefix.end() && indexed->second == at->get())
      held_by_dos_prefix.erase(indexed);
    ::close((*at)->fd);
    held_directories.erase(at);
    return;
  }
}

const Held* held_by_key(const std::string& key) {
  for (const std::unique_ptr<Held>& held : held_directories)
    if (held->key == key) return held.get();
  return nullptr;
}

const Held* held_by_prefix(std::string_view dos_path) {
  // A command over many boards holds every board's directory: the prefixes
  // the path could start with, each up to a separator byte, are looked up
  // from the longest, instead of every hold being compared.
  for (std::size_t end = dos_path.size(); end > 0; --end) {
    if (dos_path[end - 1] != '\\' && dos_path[end - 1] != '/') continue;
    const auto found = held_by_dos_prefix.find(std::string(dos_path.substr(0, end)));
    if (found != held_by_dos_prefix.end()) return found->second;
  }
  return nullptr;
}

std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view name) {
  bool present = false;
  return find_ignoring_case(directory, name, present);
}

std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view name,
                                              bool& directory_present) {
  const char* path = directory_argument(directory);
  struct stat status;
  directory_present = stat(path, &status) == 0 && S_ISDIR(status.st_mode);
  if (directory_present) {
    if (Listing* listing = find_listing(status.st_dev, status.st_ino)) {
      if (listing->confirmed && same_state(listing->state, state_of(status))) {
        listing->last_used = ++use_count;
        const std::string* first = listing->first(name);
        if (first == nullptr) return std::nullopt;
        if (present(directory, *first)) return *first;
      }
    }
  }
  bool keepable = false;
  std::optional<Listing> listing = read_listing(path, keepable);
  if (!listing) return std::nullopt;
  if (!keepable) return first_of(*listing, name);
  return first_of(keep(std::move(*listing)), name);
}

std::size_t directory_reads() {
  return reads;
}

bool read_entries(int fd, const std::function<void(std::string_view, unsigned char)>& each) {
  alignas(dirent64) char buffer[32768];
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) return got == 0;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      // An entry without an inode is no file (as readdir passes it over).
      if (entry->d_ino == 0) continue;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") each(name, entry->d_type);
    }
  }
}

void Update::add(std::string_view host_path) {
  note(host_path, true);
}

void Update::remove(std::string_view host_path) {
  note(host_path, false);
}

void Update::note(std::string_view host_path, bool added) {
  if (listings.empty() && held_directories.empty()) return;
  const std::size_t slash = host_path.rfind('/');
  std::string directory;
  if (slash != std::string_view::npos) directory = host_path.substr(0, slash == 0 ? 1 : slash);
  std::string name(slash == std::string_view::npos ? host_path : host_path.substr(slash + 1));
  if (name.empty() || name == "." || name == "..") return;
  // A held directory's listing is edited without a look at the directory.
  if (const Held* held = held_by_path(directory)) {
    edits_.push_back(
        {held->device, held->inode, std::move(directory), std::move(name), added, true});
    return;
  }
  // A second change in the same directory: its listing was just checked.
  for (const Edit& edit : edits_) {
    if (edit.directory == directory) {
      const dev_t device = edit.device;
      const ino_t inode = edit.inode;
      const bool held = edit.held;
      edits_.push_back({device, inode, std::move(directory), std::move(name), added, held});
      return;
    }
  }
  struct stat status;
  if (stat(directory_argument(directory), &status) != 0) return;
  // A held directory named by another path.
  if (held_by_identity(status.st_dev, status.st_ino) != nullptr) {
    edits_.push_back(
        {status.st_dev, status.st_ino, std::move(directory), std::move(name), added, true});
    return;
  }
  Listing* listing = find_listing(status.st_dev, status.st_ino);
  if (listing == nullptr) return;
  if (!same_state(listing->state, state_of(status))) {
    forget(listing);
    return;
  }
  edits_.push_back(
      {status.st_dev, status.st_ino, std::move(directory), std::move(name), added, false});
}

void Update::done() {
  for (const Edit& edit : edits_) {
    if (edit.held) {
      if (Held* held = held_by_identity(edit.device, edit.inode)) {
        if (edit.added)
          held->insert(edit.name, DT_UNKNOWN);
        else
          held->erase(edit.name);
      }
      continue;
    }
    if (Listing* listing = find_listing(edit.device, edit.inode)) {
      if (edit.added)
        listing->insert(edit.name);
      else
        listing->erase(edit.name);
    }
  }
  // The times after the operation, so that the next lookup finds the edited
  // listing current.
  for (auto edit_at = edits_.begin(); edit_at != edits_.end(); ++edit_at) {
    const Edit& edit = *edit_at;
    if (edit.held) continue;
    const bool seen = std::any_of(edits_.begin(), edit_at, [&](const Edit& earlier) {
      return earlier.device == edit.device && earlier.inode == edit.inode;
    });
    Listing* listing = find_listing(edit.device, edit.inode);
    if (seen || listing == nullptr) continue;
    struct stat status;
    if (stat(directory_argument(edit.directory), &status) != 0 || status.st_dev != edit.device ||
        status.st_ino != edit.inode) {
      forget(listing);
      continue;
    }
    listing->state = state_of(status);
    listing->confirmed = true;
  }
  edits_.clear();
}

}  // namespace platform::directory_listing
