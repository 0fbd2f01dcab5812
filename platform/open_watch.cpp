#include "platform/open_watch.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/image_files.h"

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
std::string handle_key(const std::string& fsid, const file_handle& handle) {
  std::string key = fsid;
  key.append(reinterpret_cast<const char*>(&handle.handle_type), sizeof handle.handle_type);
  key.append(reinterpret_cast<const char*>(handle.f_handle), handle.handle_bytes);
  return key;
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
  return handle_key(fsid_bytes(fsid), *handle);
}

}  // namespace

OpenWatch::OpenWatch() : queue_(open_queue()) {}

OpenWatch::~OpenWatch() {
  if (queue_ >= 0) close(queue_);
}

void OpenWatch::watch(const std::string& dos_path) {
  if (queue_ < 0 || image::locate(dos_path)) return;
  const HostPath host = resolve_dos_path(dos_path);
  if (host.status != PathStatus::ok || host.is_null_device) return;
  const std::size_t slash = host.path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string directory = slash == 0 ? "/" : host.path.substr(0, slash);
  const std::string name = host.path.substr(slash + 1);
  auto found = directories_.begin();
  while (found != directories_.end() && found->first != directory) ++found;
  if (found == directories_.end()) {
    const std::optional<std::string> key = directory_key(directory);
    if (!key || fanotify_mark(queue_, FAN_MARK_ADD | FAN_MARK_ONLYDIR,
                              FAN_OPEN | FAN_EVENT_ON_CHILD, AT_FDCWD, directory.c_str()) != 0)
      return;
    directories_.push_back({directory, Directory{*key, {}}});
    found = directories_.end() - 1;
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
  alignas(fanotify_event_metadata) unsigned char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(queue_, buffer, sizeof buffer);
    if (got <= 0) break;  // drained (EAGAIN), or nothing more to be had
    std::size_t at = 0;
    while (at + sizeof(fanotify_event_metadata) <= static_cast<std::size_t>(got)) {
      const auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer + at);
      if (event->event_len < sizeof *event || at + event->event_len > static_cast<std::size_t>(got))
        break;
      at += event->event_len;
      if (event->fd >= 0) close(event->fd);
      // An overflowing queue lost events; those left still count.
      if (opener_ || event->pid == self || (event->mask & FAN_OPEN) == 0) continue;
      const auto* info = reinterpret_cast<const fanotify_event_info_fid*>(
          reinterpret_cast<const unsigned char*>(event) + event->metadata_len);
      if (info->hdr.info_type != FAN_EVENT_INFO_TYPE_DFID_NAME) continue;
      const auto* handle = reinterpret_cast<const file_handle*>(info->handle);
      const std::string key = handle_key(fsid_bytes(info->fsid), *handle);
      const char* name = reinterpret_cast<const char*>(handle->f_handle) + handle->handle_bytes;
      if (const std::string* dos_path = dos_path_of(key, name)) {
        const int pid = event->pid > 0 ? event->pid : 0;
        opener_ = FileHolder{pid, pid > 0 ? program_name(pid) : "", *dos_path};
      }
    }
  }
  return opener_;
}

}  // namespace platform
