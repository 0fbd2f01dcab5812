#include "platform/open_watch.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>

#include "platform/dos_path.h"
#include "platform/drive.h"

namespace platform {

namespace {

// Each event names the directory by its handle and the file by its name, so
// that no descriptor is opened per event and a file made after the watch
// began is reported under its name like any other.
constexpr unsigned kQueueFlags =
    FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME;

int open_queue() {
  // An unlimited queue holds every open of a long run (this program's own
  // among them); only a privileged process may have one.
  const int queue = fanotify_init(kQueueFlags | FAN_UNLIMITED_QUEUE, O_RDONLY | O_CLOEXEC);
  if (queue >= 0) return queue;
  return fanotify_init(kQueueFlags, O_RDONLY | O_CLOEXEC);
}

std::string fsid_bytes(const __kernel_fsid_t& fsid) {
  return std::string(reinterpret_cast<const char*>(&fsid), sizeof fsid);
}

// The key an event carries for a directory: its file system's id, then the
// handle's type and bytes.
std::string handle_key(const std::string& fsid, int handle_type, const unsigned char* bytes,
                       std::size_t count) {
  std::string key = fsid;
  key.append(reinterpret_cast<const char*>(&handle_type), sizeof handle_type);
  key.append(reinterpret_cast<const char*>(bytes), count);
  return key;
}

// One event of the queue, read without assuming the alignment of its parts
// (the names make their lengths uneven).
struct OpenEvent {
  std::size_t length = 0;
  bool open = false;
  int pid = 0;
  std::string directory;       // the directory's key
  const char* name = nullptr;  // the file's name in it; null when none came
};

std::optional<OpenEvent> read_event(std::span<const unsigned char> bytes) {
  fanotify_event_metadata event;
  if (bytes.size() < sizeof event) return std::nullopt;
  std::memcpy(&event, bytes.data(), sizeof event);
  if (event.event_len < sizeof event || event.event_len > bytes.size() ||
      event.metadata_len > event.event_len)
    return std::nullopt;
  if (event.fd >= 0) close(event.fd);
  OpenEvent read{event.event_len, (event.mask & FAN_OPEN) != 0, event.pid, {}, nullptr};
  const std::span<const unsigned char> info =
      bytes.subspan(event.metadata_len, event.event_len - event.metadata_len);
  fanotify_event_info_fid fid;
  file_handle handle;
  const std::size_t handle_at = offsetof(fanotify_event_info_fid, handle);
  if (info.size() < handle_at + sizeof handle) return read;
  std::memcpy(&fid, info.data(), handle_at);
  if (fid.hdr.info_type != FAN_EVENT_INFO_TYPE_DFID_NAME || fid.hdr.len > info.size()) return read;
  std::memcpy(&handle, info.data() + handle_at, sizeof handle);
  const std::size_t name_at = handle_at + sizeof handle + handle.handle_bytes;
  if (name_at >= fid.hdr.len) return read;
  const auto* name = reinterpret_cast<const char*>(info.data() + name_at);
  if (std::memchr(name, '\0', fid.hdr.len - name_at) == nullptr) return read;
  read.directory = handle_key(fsid_bytes(fid.fsid), handle.handle_type,
                              info.data() + handle_at + sizeof handle, handle.handle_bytes);
  read.name = name;
  return read;
}

std::optional<std::string> directory_key(const std::string& directory) {
  struct statfs file_system;
  if (statfs(directory.c_str(), &file_system) != 0) return std::nullopt;
  __kernel_fsid_t fsid;
  static_assert(sizeof fsid == sizeof file_system.f_fsid);
  std::memcpy(&fsid, &file_system.f_fsid, sizeof fsid);
  alignas(file_handle) unsigned char buffer[sizeof(file_handle) + MAX_HANDLE_SZ];
  auto* handle = reinterpret_cast<file_handle*>(buffer);
  handle->handle_bytes = MAX_HANDLE_SZ;
  int mount_id = 0;
  if (name_to_handle_at(AT_FDCWD, directory.c_str(), handle, &mount_id, 0) != 0)
    return std::nullopt;
  return handle_key(fsid_bytes(fsid), handle->handle_type, handle->f_handle, handle->handle_bytes);
}

}  // namespace

OpenWatch::OpenWatch() : queue_(open_queue()) {}

OpenWatch::~OpenWatch() {
  if (queue_ >= 0) close(queue_);
}

void OpenWatch::watch(const std::string& dos_path) {
  if (queue_ < 0 || on_image_drive(dos_path)) return;
  const HostPath host = resolve_dos_path(dos_path);
  if (host.status != PathStatus::ok || host.is_null_device) return;
  const std::size_t slash = host.path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string directory = slash == 0 ? "/" : host.path.substr(0, slash);
  const std::string name = host.path.substr(slash + 1);
  auto found = directories_.find(directory);
  if (found == directories_.end()) {
    const std::optional<std::string> key = directory_key(directory);
    if (!key || fanotify_mark(queue_, FAN_MARK_ADD | FAN_MARK_ONLYDIR,
                              FAN_OPEN | FAN_EVENT_ON_CHILD, AT_FDCWD, directory.c_str()) != 0)
      return;
    found = directories_.emplace(directory, Directory{*key, {}}).first;
  }
  found->second.files.emplace_back(name, dos_path);
}

const std::string* OpenWatch::dos_path_of(const std::string& handle,
                                          const std::string& name) const {
  for (const auto& [path, directory] : directories_) {
    if (directory.handle != handle) continue;
    for (const auto& [host_name, dos_path] : directory.files)
      if (host_name == name) return &dos_path;
  }
  return nullptr;
}

std::optional<FileHolder> OpenWatch::other_opener() {
  if (queue_ < 0 || opener_) return opener_;
  const int self = static_cast<int>(getpid());
  std::vector<unsigned char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = read(queue_, buffer.data(), buffer.size());
    if (got <= 0) break;  // drained (EAGAIN), or nothing more to be had
    const std::span<const unsigned char> events(buffer.data(), static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < events.size();) {
      const std::optional<OpenEvent> event = read_event(events.subspan(at));
      if (!event) break;
      at += event->length;
      if (opener_ || !event->open || event->pid == self || event->name == nullptr) continue;
      if (const std::string* dos_path = dos_path_of(event->directory, event->name)) {
        const int pid = event->pid > 0 ? event->pid : 0;
        opener_ = FileHolder{pid, pid > 0 ? program_name(pid) : "", *dos_path};
      }
    }
  }
  return opener_;
}

void OpenWatch::stop() {
  if (queue_ >= 0 && !directories_.empty())
    fanotify_mark(queue_, FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
}

}  // namespace platform
