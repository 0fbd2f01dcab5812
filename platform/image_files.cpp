// File services on image drives; the rules are in image_files.h.
#include "platform/image_files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "platform/home_lock.h"
#include "platform/partition_drive.h"
#include "platform/standard_output.h"

namespace platform {

// Makes File objects over streams of this file.
struct ImageFileMaker {
  static std::unique_ptr<File> make(std::FILE* stream, ImageFile* image) {
    return std::unique_ptr<File>(new File(stream, image));
  }
};

namespace image {

namespace {

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool has_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && is_drive_letter(path[0]);
}

// The image drives opened so far, by letter, with the variable's value they
// were opened for.
struct Slot {
  std::string value;
  std::unique_ptr<ImageDrive> drive;
  std::string error;
  bool locked_by_ours = false;
  bool tried = false;
};
std::array<Slot, 26> slots;

// `say`: the refusal goes to standard error. `again`: a drive that was
// refused is tried again. A drive that readers of ours hold is opened for
// reading beside them: its commit needs the lock alone (image_drive.h).
Slot& open_slot(char letter, const std::string& value, bool say = true, bool again = false) {
  Slot& slot = slots[static_cast<std::size_t>(ascii_upper(letter) - 'A')];
  if (slot.tried && slot.value == value && (slot.drive || !again)) return slot;
  slot = Slot{};
  slot.value = value;
  slot.tried = true;
  ImageDrive::Opened opened = ImageDrive::open(value, ImageDrive::Use::change);
  if (!opened.drive && opened.locked_by_ours)
    opened = ImageDrive::open(value, ImageDrive::Use::read);
  if (!opened.notice.empty()) print_error(opened.notice);
  if (!opened.drive) {
    slot.error = opened.error;
    slot.locked_by_ours = opened.locked_by_ours;
    if (say) print_error(opened.error);
  }
  slot.drive = std::move(opened.drive);
  return slot;
}

fat::DosTime now() {
  return fat::dos_time(std::time(nullptr));
}

void report_volume(const fat::Volume& volume, std::string_view dos_path) {
  switch (volume.error()) {
    case fat::VolumeError::missing:
      detail::report(FileProblem::missing, dos_path, ENOENT);
      return;
    case fat::VolumeError::no_space:
      detail::report(FileProblem::no_space, dos_path, ENOSPC);
      return;
    case fat::VolumeError::not_file:
      detail::report(FileProblem::not_regular, dos_path, EISDIR);
      return;
    case fat::VolumeError::exists:
      detail::report(FileProblem::failed, dos_path, EEXIST);
      return;
    default:
      detail::report(FileProblem::failed, dos_path, EIO);
  }
}

std::optional<fat::Node> walk(fat::Volume& volume, const std::vector<std::string>& components,
                              std::size_t count) {
  fat::Node node = volume.root();
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<fat::Node> next = volume.find(node, components[i]);
    if (!next) return std::nullopt;
    node = *next;
  }
  return node;
}

// The stream functions of a file on an image.
ssize_t read_cookie(void* cookie, char* buffer, std::size_t size) {
  auto& file = *static_cast<ImageFile*>(cookie);
  fat::Volume& volume = file.drive->volume();
  if (!volume.refresh(file.node)) return -1;
  const std::size_t got = volume.read(file.node, file.position, buffer, size);
  file.position += got;
  return static_cast<ssize_t>(got);
}

ssize_t write_cookie(void* cookie, const char* data, std::size_t size) {
  auto& file = *static_cast<ImageFile*>(cookie);
  fat::Volume& volume = file.drive->volume();
  if (!file.writable || !volume.refresh(file.node)) return -1;
  if (file.append) file.position = file.node.size;
  if (file.position + size > 0xFFFFFFFFu) return -1;
  const std::size_t put = volume.write(file.node, file.position, data, size, now());
  file.position += put;
  if (put == 0 && size != 0) {
    errno = volume.error() == fat::VolumeError::no_space ? ENOSPC : EIO;
    return -1;
  }
  return static_cast<ssize_t>(put);
}

int seek_cookie(void* cookie, off64_t* offset, int whence) {
  auto& file = *static_cast<ImageFile*>(cookie);
  if (!file.drive->volume().refresh(file.node)) return -1;
  off64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<off64_t>(file.position);
  if (whence == SEEK_END) base = file.node.size;
  const off64_t target = base + *offset;
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  file.position = static_cast<std::uint64_t>(target);
  *offset = target;
  return 0;
}

int close_cookie(void* cookie) {
  delete static_cast<ImageFile*>(cookie);
  return 0;
}

std::string join_components(const std::vector<std::string>& components) {
  std::string joined;
  for (const std::string& component : components) joined += "\\" + component;
  return joined;
}

}  // namespace

std::string image_home() {
  static std::uint64_t answered_version = 0;
  static std::string answer;
  const std::uint64_t version = environment_version();
  if (version == answered_version && answered_version != 0) return answer;
  answered_version = version;
  answer.clear();
  const char* value = std::getenv("KZ_HOME");
  if (value == nullptr || !has_drive(value)) return answer;
  if (map_drive(value[0]).kind != DriveKind::image) return answer;
  answer = std::string(1, ascii_upper(value[0])) + ":" +
           join_components(dos_components(std::string_view(value).substr(2)));
  return answer;
}

HomeDrive open_home_drive() {
  const std::string home = image_home();
  if (home.empty()) return {};
  const MappedDrive drive = map_drive(home[0]);
  const Slot& slot = open_slot(home[0], drive.root, false, true);
  const std::optional<pc98::ImageName> name = pc98::parse_image_name(drive.root);
  const std::string path = name ? name->path : drive.root;
  if (slot.drive) return {slot.drive->lock_fd(), "", false, path};
  return {-1, slot.error, slot.locked_by_ours, path};
}

Place PartitionDrive::place_of(const DrivePath& path) const {
  Place place;
  place.components = dos_components(path.rest);
  place.null_device =
      !place.components.empty() && equals_ignoring_ascii_case(place.components.back(), "NUL");
  place.drive = open_slot(letter_, value_).drive.get();
  if (place.drive == nullptr) drive_not_ready = true;
  return place;
}

Location PartitionDrive::resolve(const DrivePath& path) const {
  Location location;
  location.image = place_of(path);
  return location;
}

std::optional<fat::Node> find(const Place& place) {
  if (place.drive == nullptr) return std::nullopt;
  return walk(place.drive->volume(), place.components, place.components.size());
}

std::optional<fat::Node> find_directory_of(const Place& place) {
  if (place.drive == nullptr || place.components.empty()) return std::nullopt;
  std::optional<fat::Node> directory =
      walk(place.drive->volume(), place.components, place.components.size() - 1);
  if (directory && !directory->is_directory()) return std::nullopt;
  return directory;
}

std::unique_ptr<File> open_file(const Place& place, std::string_view dos_path, Intent intent) {
  if (place.drive == nullptr) {
    detail::report(FileProblem::missing, dos_path);
    return nullptr;
  }
  if (place.null_device) {
    std::FILE* stream = std::fopen("/dev/null", intent == Intent::read ? "re" : "r+e");
    if (stream == nullptr) {
      detail::report(FileProblem::failed, dos_path, errno);
      return nullptr;
    }
    return ImageFileMaker::make(stream, nullptr);
  }
  fat::Volume& volume = place.drive->volume();
  std::optional<fat::Node> node = find(place);
  if (!node) {
    const bool may_create = intent == Intent::create_when_missing || intent == Intent::append;
    const std::optional<fat::Node> directory = find_directory_of(place);
    if (!may_create || !directory) {
      detail::report(FileProblem::missing, dos_path, ENOENT);
      return nullptr;
    }
    node = volume.create_file(*directory, place.name(), now());
    if (!node) {
      report_volume(volume, dos_path);
      return nullptr;
    }
  }
  if (node->is_directory()) {
    detail::report(FileProblem::not_regular, dos_path, EISDIR);
    return nullptr;
  }
  auto* file =
      new ImageFile{place.drive, *node, 0, intent == Intent::append, intent != Intent::read};
  const cookie_io_functions_t functions{read_cookie, write_cookie, seek_cookie, close_cookie};
  std::FILE* stream = fopencookie(file, intent == Intent::read ? "r" : "r+", functions);
  if (stream == nullptr) {
    delete file;
    detail::report(FileProblem::failed, dos_path, errno);
    return nullptr;
  }
  return ImageFileMaker::make(stream, file);
}

long size_of(ImageFile& file) {
  if (!file.drive->volume().refresh(file.node)) return -1;
  return static_cast<long>(file.node.size);
}

bool commit_file(ImageFile& file) {
  return commit(*file.drive);
}

bool commit(ImageDrive& drive) {
  if (!drive.volume().changed()) return true;
  // A reader that writes (KZDEFCV -t puts its text file into the home)
  // needs the image alone for that moment: it waits as KZ_LOCK_WAIT says.
  if (!drive.take_alone(lock_wait_from_environment())) {
    print_error(drive.holder_notice());
    drive.rollback();
    return false;
  }
  return drive.commit().outcome == sector_journal::Written::done;
}

bool rename_file(const Place& from, const Place& to, std::string_view dos_from) {
  if (from.drive == nullptr || from.drive != to.drive) {
    detail::report(FileProblem::missing, dos_from, ENOENT);
    return false;
  }
  fat::Volume& volume = from.drive->volume();
  const std::optional<fat::Node> node = find(from);
  const std::optional<fat::Node> directory = node ? find_directory_of(to) : std::nullopt;
  if (!node || !directory) {
    detail::report(FileProblem::missing, dos_from, ENOENT);
    return false;
  }
  if (!volume.rename(*node, *directory, to.name())) {
    report_volume(volume, dos_from);
    return false;
  }
  return true;
}

bool remove_file(const Place& place, std::string_view dos_path) {
  if (place.drive == nullptr) {
    detail::report(FileProblem::missing, dos_path);
    return false;
  }
  const std::optional<fat::Node> node = find(place);
  if (!node) {
    detail::report(FileProblem::missing, dos_path, ENOENT);
    return false;
  }
  if (node->is_directory()) {
    detail::report(FileProblem::not_regular, dos_path, EISDIR);
    return false;
  }
  if (!place.drive->volume().remove(*node)) {
    report_volume(place.drive->volume(), dos_path);
    return false;
  }
  return true;
}

bool replace_file(const Place& from, const Place& to, std::string_view dos_from) {
  if (from.drive == nullptr || from.drive != to.drive) {
    detail::report(FileProblem::missing, dos_from, EXDEV);
    return false;
  }
  const std::optional<fat::Node> source = find(from);
  if (!source || source->is_directory()) {
    detail::report(source ? FileProblem::not_regular : FileProblem::missing, dos_from);
    return false;
  }
  if (const std::optional<fat::Node> old = find(to)) {
    if (old->is_directory()) {
      detail::report(FileProblem::not_regular, dos_from);
      return false;
    }
    if (!from.drive->volume().remove(*old)) {
      report_volume(from.drive->volume(), dos_from);
      return false;
    }
  }
  return rename_file(from, to, dos_from);
}

bool keep_copy(const Place& from, const Place& to, std::string_view dos_to, bool share) {
  if (from.drive == nullptr || from.drive != to.drive) {
    detail::report(FileProblem::missing, dos_to, EXDEV);
    return false;
  }
  fat::Volume& volume = from.drive->volume();
  const std::optional<fat::Node> source = find(from);
  const std::optional<fat::Node> directory = find_directory_of(to);
  if (!source || source->is_directory() || !directory) {
    detail::report(FileProblem::missing, dos_to, ENOENT);
    return false;
  }
  if (find(to)) {
    detail::report(FileProblem::failed, dos_to, EEXIST);
    return false;
  }
  if (share) {
    if (volume.link(*source, *directory, to.name())) return true;
    report_volume(volume, dos_to);
    return false;
  }
  std::optional<fat::Node> copy = volume.create_file(*directory, to.name(), source->stamp);
  if (!copy) {
    report_volume(volume, dos_to);
    return false;
  }
  std::vector<char> piece(64 * 1024);
  for (std::uint64_t at = 0; at < source->size;) {
    const std::size_t got = volume.read(*source, at, piece.data(), piece.size());
    if (got == 0 || volume.write(*copy, at, piece.data(), got, source->stamp) != got) {
      report_volume(volume, dos_to);
      volume.remove(*copy);
      return false;
    }
    at += got;
  }
  return true;
}

std::optional<std::int64_t> modification_time(const Place& place) {
  if (place.null_device) return std::nullopt;
  const std::optional<fat::Node> node = find(place);
  if (!node || node->is_root) return std::nullopt;
  return static_cast<std::int64_t>(fat::host_time(node->stamp));
}

bool set_modification_time(const Place& place, std::int64_t seconds) {
  std::optional<fat::Node> node = find(place);
  return node && !node->is_root &&
         place.drive->volume().set_time(*node, fat::dos_time(static_cast<std::time_t>(seconds)));
}

FileState file_state(const Place& place) {
  if (place.null_device) return {};
  const std::optional<fat::Node> node = find(place);
  if (!node || node->is_directory()) return {};
  // The entry's place stands for the inode: a replacement takes another.
  return FileState{true, (std::uint64_t{node->parent} << 32) | node->index,
                   static_cast<std::int64_t>(node->size),
                   static_cast<std::int64_t>(fat::host_time(node->stamp)) * 1000000000};
}

EntryKind entry_kind(const Place& place) {
  if (place.null_device) return EntryKind::none;
  const std::optional<fat::Node> node = find(place);
  if (!node) return EntryKind::none;
  return node->is_directory() ? EntryKind::directory : EntryKind::regular;
}

std::uint64_t sample_checksum(const Place& place) {
  std::optional<fat::Node> node = find(place);
  if (!node || node->is_directory()) return 0;
  // FNV-1a over the size, the first and the last piece, as on a folder.
  constexpr std::size_t kPiece = 64 * 1024;
  std::uint64_t sum = 14695981039346656037ull;
  auto mix = [&sum](const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
  };
  const std::uint64_t size = node->size;
  mix(reinterpret_cast<const unsigned char*>(&size), sizeof size);
  std::vector<unsigned char> piece(kPiece);
  const std::uint64_t last = std::max<std::uint64_t>(size > kPiece ? size - kPiece : 0, kPiece);
  for (const std::uint64_t at : {std::uint64_t{0}, last}) {
    if (at != 0 && at >= size) break;
    const std::size_t got = place.drive->volume().read(*node, at, piece.data(), piece.size());
    mix(piece.data(), got);
  }
  return sum == 0 ? 1 : sum;
}

bool make_directory(const Place& place) {
  if (const std::optional<fat::Node> node = find(place)) return node->is_directory();
  const std::optional<fat::Node> directory = find_directory_of(place);
  return directory && place.drive->volume().make_directory(*directory, place.name(), now());
}

bool remove_directory(const Place& place) {
  const std::optional<fat::Node> node = find(place);
  if (!node) return true;
  if (!node->is_directory() || node->is_root) return false;
  fat::Volume& volume = place.drive->volume();
  std::vector<fat::Node> files;
  if (!volume.list(*node, [&](const fat::Node& entry) {
        if (!entry.is_directory()) files.push_back(entry);
      }))
    return false;
  bool removed = true;
  for (const fat::Node& file : files) removed = volume.remove(file) && removed;
  std::optional<fat::Node> emptied = find(place);
  return removed && emptied && volume.remove(*emptied);
}

bool names(const Place& place, bool files_only, std::vector<std::string>& names) {
  names.clear();
  const std::optional<fat::Node> node = find(place);
  if (!node || !node->is_directory()) return false;
  return place.drive->volume().list(*node, [&](const fat::Node& entry) {
    if (!files_only || !entry.is_directory()) names.push_back(entry.display());
  });
}

std::optional<std::string> read_start(const Place& place, std::size_t count) {
  const std::optional<fat::Node> node = find(place);
  if (!node || node->is_directory()) return std::nullopt;
  const std::size_t size = std::min<std::size_t>(node->size, count);
  std::string bytes(size, '\0');
  bytes.resize(place.drive->volume().read(*node, 0, bytes.data(), size));
  return bytes;
}

}  // namespace image
}  // namespace platform
