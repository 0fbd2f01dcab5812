// The sector journal: old bytes made durable before the image changes.
#include "platform/sector_journal.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fault_injection.h"
#include "platform/little_endian.h"

namespace platform::sector_journal {

namespace {

using fault_injection::Operation;
using fault_injection::should_fail;

constexpr std::string_view kMagic = "KZSJRNL3";
// The journal before zero runs: every record is old bytes, without a kind.
// One left by an older build at a crash is still taken back.
constexpr std::string_view kMagicWithoutKinds = "KZSJRNL2";
// Old bytes are told apart by device sectors: a run of sectors that hold
// only zeros (free space on a fresh volume, most often) is recorded by its
// place and length alone.
constexpr std::size_t kDeviceSector = 512;
enum class Kind : std::uint8_t { bytes = 0, zeros = 1 };
constexpr std::size_t kRecordHead = 1 + 8 + 4;

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// FNV-1a (64-bit) taken a little-endian word of eight bytes at a time, the
// last bytes one by one, folded to 32 bits. A journal holds a whole change's
// old sectors, so the checksum runs over megabytes: one step per word keeps
// it a small part of a commit.
std::uint32_t checksum(std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t kPrime = 1099511628211u;
  std::uint64_t hash = 14695981039346656037u;
  std::size_t at = 0;
  for (; bytes.size() - at >= 8; at += 8)
    hash = (hash ^ (std::uint64_t{read_u32(bytes.data() + at)} |
                    std::uint64_t{read_u32(bytes.data() + at + 4)} << 32)) *
           kPrime;
  for (; at < bytes.size(); ++at) hash = (hash ^ bytes[at]) * kPrime;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

void append_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.resize(out.size() + 2);
  write_u16(out.data() + out.size() - 2, value);
}
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  write_u32(out.data() + out.size() - 4, value);
}
void append_u64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  append_u32(out, static_cast<std::uint32_t>(value));
  append_u32(out, static_cast<std::uint32_t>(value >> 32));
}
std::uint64_t read_u64(const std::uint8_t* bytes) {
  return std::uint64_t{read_u32(bytes)} | std::uint64_t{read_u32(bytes + 4)} << 32;
}

bool read_at(int fd, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = pread(fd, data, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool write_at(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  if (should_fail(Operation::write)) return false;
  while (size > 0) {
    const ssize_t put = pwrite(fd, data, size, static_cast<off_t>(offset));
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

void start_writeback(int fd, std::uint64_t offset, std::uint64_t size) {
  sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

bool commit_file(int fd) {
  return !should_fail(Operation::commit) && fdatasync(fd) == 0;
}

bool commit_directory(const std::string& path) {
  if (should_fail(Operation::commit_directory)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

bool remove_journal(const std::string& journal) {
  return !should_fail(Operation::remove) && unlink(journal.c_str()) == 0 &&
         commit_directory(directory_of(journal));
}

// One record of old bytes: `size` bytes at `offset`, given by `bytes`, or
// zeros when `bytes` is null.
struct OldBytes {
  std::uint64_t offset = 0;
  std::size_t size = 0;
  const std::uint8_t* bytes = nullptr;
};

bool write_zeros(int fd, std::uint64_t offset, std::size_t size) {
  static const std::vector<std::uint8_t> zeros(64 * 1024, 0);
  while (size > 0) {
    const std::size_t piece = std::min(size, zeros.size());
    if (!write_at(fd, offset, zeros.data(), piece)) return false;
    offset += piece;
    size -= piece;
  }
  return true;
}

// Puts the old bytes back and writes them through.
bool put_back(int fd, const std::vector<OldBytes>& records) {
  for (const OldBytes& record : records) {
    const bool put = record.bytes != nullptr
                         ? write_at(fd, record.offset, record.bytes, record.size)
                         : write_zeros(fd, record.offset, record.size);
    if (!put) return false;
  }
  return commit_file(fd);
}

// Pieces that follow each other in the file, as one stretch.
struct Stretch {
  std::uint64_t offset = 0;
  std::size_t size = 0;
  std::size_t first = 0, end = 0;  // the pieces [first, end)
};

std::vector<Stretch> stretches_of(const std::vector<Piece>& pieces) {
  std::vector<Stretch> stretches;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!stretches.empty() && stretches.back().offset + stretches.back().size == pieces[i].offset) {
      stretches.back().size += pieces[i].bytes.size();
      stretches.back().end = i + 1;
      continue;
    }
    stretches.push_back({pieces[i].offset, pieces[i].bytes.size(), i, i + 1});
  }
  return stretches;
}

// How many of the `size` bytes from `offset` lie in a hole of the image
// file (0 when data is there, or the file system does not say).
std::size_t hole_at(int fd, std::uint64_t offset, std::size_t size) {
  const off_t data = lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) return errno == ENXIO ? size : 0;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(data) - offset, size));
}

// How many of the `size` bytes from `offset` are data before the next hole.
std::size_t data_at(int fd, std::uint64_t offset, std::size_t size) {
  const off_t hole = lseek(fd, static_cast<off_t>(offset), SEEK_HOLE);
  if (hole < 0 || static_cast<std::uint64_t>(hole) <= offset) return size;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(hole) - offset, size));
}

bool all_zero(const std::uint8_t* bytes, std::size_t size) {
  return size == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size - 1) == 0);
}

// Splits a stretch's old bytes into runs of zero sectors and runs of other
// sectors, and adds their records to the journal `out`; `old` gets where
// each record's bytes are in it (by their place in `out`, which still grows).
struct Recorded {
  std::uint64_t offset;
  std::size_t size;
  std::size_t at;  // in the journal; 0 for zeros
};
void record_old_bytes(std::vector<std::uint8_t>& out, std::uint64_t offset,
                      const std::uint8_t* bytes, std::size_t size, std::vector<Recorded>& old) {
  std::size_t at = 0;
  while (at < size) {
    const auto sector_at = [&](std::size_t from) { return std::min(kDeviceSector, size - from); };
    const bool zeros = all_zero(bytes + at, sector_at(at));
    std::size_t end = at + sector_at(at);
    while (end < size && all_zero(bytes + end, sector_at(end)) == zeros) end += sector_at(end);
    out.push_back(static_cast<std::uint8_t>(zeros ? Kind::zeros : Kind::bytes));
    append_u64(out, offset + at);
    append_u32(out, static_cast<std::uint32_t>(end - at));
    old.push_back({offset + at, end - at, zeros ? 0 : out.size()});
    if (!zeros) out.insert(out.end(), bytes + at, bytes + end);
    at = end;
  }
}

// The journal of `stretches`, their old bytes read from the image; `old`
// then names the old bytes of each record. Empty when the image cannot be
// read.
std::vector<std::uint8_t> journal_bytes(int fd, const std::string& image_path, Range partition,
                                        const std::vector<Stretch>& stretches,
                                        std::vector<OldBytes>& old) {
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  const std::string name = file_name_of(image_path);
  append_u16(out, static_cast<std::uint16_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  append_u64(out, partition.first_byte);
  append_u64(out, partition.length);
  const std::size_t count_at = out.size();
  append_u32(out, 0);
  // Room for the most the records can take (every sector a record of its
  // own), reserved once: megabytes of old bytes are not moved as it grows.
  // Pages it never fills are never touched.
  constexpr std::size_t kPiece = 1024 * 1024;
  std::size_t most = out.size() + 4;
  for (const Stretch& stretch : stretches)
    most += stretch.size + (stretch.size / kDeviceSector + stretch.size / kPiece + 2) * kRecordHead;
  out.reserve(most);
  std::vector<Recorded> recorded;
  std::vector<std::uint8_t> buffer;
  for (const Stretch& stretch : stretches) {
    // Read a piece at a time: only the sectors that are not zeros are
    // copied into the journal. A hole of a sparse image is zeros unread.
    buffer.resize(std::min(kPiece, stretch.size));
    for (std::size_t done = 0; done < stretch.size;) {
      const std::uint64_t at = stretch.offset + done;
      const std::size_t left = stretch.size - done;
      if (const std::size_t hole = hole_at(fd, at, left); hole > 0) {
        out.push_back(static_cast<std::uint8_t>(Kind::zeros));
        append_u64(out, at);
        append_u32(out, static_cast<std::uint32_t>(hole));
        recorded.push_back({at, hole, 0});
        done += hole;
        continue;
      }
      const std::size_t piece = std::min({kPiece, left, data_at(fd, at, left)});
      if (!read_at(fd, at, buffer.data(), piece)) return {};
      record_old_bytes(out, at, buffer.data(), piece, recorded);
      done += piece;
    }
  }
  write_u32(out.data() + count_at, static_cast<std::uint32_t>(recorded.size()));
  append_u32(out, checksum(out));
  old.clear();
  for (const Recorded& record : recorded)
    old.push_back({record.offset, record.size, record.at == 0 ? nullptr : out.data() + record.at});
  return out;
}

// Writes a stretch's pieces with as few calls as the system allows.
bool write_stretch(int fd, const Stretch& stretch, const std::vector<Piece>& pieces) {
  std::uint64_t offset = stretch.offset;
  for (std::size_t i = stretch.first; i < stretch.end;) {
    if (should_fail(Operation::write)) return false;
    std::vector<iovec> vectors;
    std::size_t size = 0;
    for (; i < stretch.end && vectors.size() < IOV_MAX; ++i) {
      vectors.push_back(
          {const_cast<std::uint8_t*>(pieces[i].bytes.data()), pieces[i].bytes.size()});
      size += pieces[i].bytes.size();
    }
    const ssize_t put =
        pwritev(fd, vectors.data(), static_cast<int>(vectors.size()), static_cast<off_t>(offset));
    if (put < 0 || static_cast<std::size_t>(put) != size) return false;
    offset += size;
  }
  return true;
}

// Copies within the image by the kernel where it can, through memory where
// it cannot.
bool copy_within(int fd, const Copy& copy) {
  if (should_fail(Operation::write)) return false;
  auto from = static_cast<off_t>(copy.from);
  auto to = static_cast<off_t>(copy.to);
  std::uint64_t left = copy.size;
  while (left > 0) {
    const ssize_t moved = copy_file_range(fd, &from, fd, &to, left, 0);
    if (moved <= 0) break;
    left -= static_cast<std::uint64_t>(moved);
  }
  std::vector<std::uint8_t> buffer;
  while (left > 0) {
    buffer.resize(std::min<std::uint64_t>(left, 1024 * 1024));
    if (!read_at(fd, static_cast<std::uint64_t>(from), buffer.data(), buffer.size()) ||
        !write_at(fd, static_cast<std::uint64_t>(to), buffer.data(), buffer.size()))
      return false;
    from += static_cast<off_t>(buffer.size());
    to += static_cast<off_t>(buffer.size());
    left -= buffer.size();
  }
  return true;
}

bool write_journal(const std::string& journal, const std::vector<std::uint8_t>& bytes, int& error) {
  if (should_fail(Operation::open)) return false;
  const int fd = open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    return false;
  }
  const bool written = write_at(fd, 0, bytes.data(), bytes.size()) && commit_file(fd);
  error = errno;
  close(fd);
  if (written && commit_directory(directory_of(journal))) return true;
  unlink(journal.c_str());
  return false;
}

enum class Parse { whole, cut_short, foreign };

struct Parsed {
  Parse state = Parse::cut_short;
  std::string name;
  Range partition;
  std::vector<OldBytes> records;  // their bytes inside the journal parsed
};

Parsed parse(const std::vector<std::uint8_t>& bytes) {
  Parsed parsed;
  const auto begins_with = [&](std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
  };
  const bool with_kinds = begins_with(kMagic);
  if (!with_kinds && !begins_with(kMagicWithoutKinds)) {
    parsed.state = bytes.size() < kMagic.size() ? Parse::cut_short : Parse::foreign;
    return parsed;
  }
  const std::size_t record_head = with_kinds ? kRecordHead : kRecordHead - 1;
  std::size_t at = kMagic.size();
  const auto have = [&](std::size_t size) { return bytes.size() - at >= size; };
  if (!have(2)) return parsed;
  const std::size_t name_size = read_u16(bytes.data() + at);
  at += 2;
  if (!have(name_size + 20)) return parsed;
  parsed.name.assign(bytes.begin() + static_cast<long>(at),
                     bytes.begin() + static_cast<long>(at + name_size));
  at += name_size;
  parsed.partition = {read_u64(bytes.data() + at), read_u64(bytes.data() + at + 8)};
  const std::uint32_t count = read_u32(bytes.data() + at + 16);
  at += 20;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!have(record_head)) return parsed;
    const std::uint8_t kind = with_kinds ? bytes[at] : static_cast<std::uint8_t>(Kind::bytes);
    const std::size_t head = with_kinds ? 1 : 0;  // past the kind, when there is one
    const std::uint64_t offset = read_u64(bytes.data() + at + head);
    const std::size_t size = read_u32(bytes.data() + at + head + 8);
    at += record_head;
    if (kind == static_cast<std::uint8_t>(Kind::zeros)) {
      parsed.records.push_back({offset, size, nullptr});
      continue;
    }
    // A kind no writer gives: like a checksum that does not hold, a journal
    // never made whole.
    if (kind != static_cast<std::uint8_t>(Kind::bytes)) return parsed;
    if (!have(size)) return parsed;
    parsed.records.push_back({offset, size, bytes.data() + at});
    at += size;
  }
  if (!have(4) || bytes.size() - at != 4) return parsed;
  if (read_u32(bytes.data() + at) != checksum({bytes.data(), at})) return parsed;
  parsed.state = Parse::whole;
  return parsed;
}

bool inside(Range range, std::uint64_t offset, std::uint64_t size) {
  return offset >= range.first_byte && size <= range.length &&
         offset - range.first_byte <= range.length - size;
}

std::string line(const std::string& image_path, const char* text) {
  return image_path + ": " + text + "\n";
}

}  // namespace

std::string journal_path(const std::string& image_path) {
  const std::string name = file_name_of(image_path);
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string directory = directory_of(image_path);
  return (directory == "/" ? "" : directory) + "/" + stem + ".KZJ";
}

WriteResult write(int fd, const std::string& image_path, Range partition,
                  const std::vector<Piece>& pieces, const std::vector<Copy>& copies) {
  for (const Piece& piece : pieces)
    if (!inside(partition, piece.offset, piece.bytes.size())) return {Written::not_written, EINVAL};
  for (const Copy& copy : copies)
    if (!inside(partition, copy.from, copy.size) || !inside(partition, copy.to, copy.size))
      return {Written::not_written, EINVAL};
  if (pieces.empty() && copies.empty()) return {};
  // A copy's target is journaled like the pieces: a stretch of no pieces.
  std::vector<Stretch> stretches;
  for (const Copy& copy : copies)
    stretches.push_back({copy.to, static_cast<std::size_t>(copy.size), 0, 0});
  const std::vector<Stretch> written_stretches = stretches_of(pieces);
  stretches.insert(stretches.end(), written_stretches.begin(), written_stretches.end());
  std::vector<OldBytes> old;
  const std::vector<std::uint8_t> bytes = journal_bytes(fd, image_path, partition, stretches, old);
  if (bytes.empty()) return {Written::not_written, EIO};
  const std::string journal = journal_path(image_path);
  int error = 0;
  if (!write_journal(journal, bytes, error))
    return {Written::not_written, error != 0 ? error : EIO};

  // Each part's write to the disk is started as soon as it is in the page
  // cache, so that the disk works while the next is copied; the commit below
  // still waits for all of it.
  bool written = true;
  for (const Copy& copy : copies) {
    if (!(written = copy_within(fd, copy))) break;
    start_writeback(fd, copy.to, copy.size);
  }
  for (const Stretch& stretch : written_stretches) {
    if (!written || !(written = write_stretch(fd, stretch, pieces))) break;
    start_writeback(fd, stretch.offset, stretch.size);
  }
  error = errno;
  if (written && commit_file(fd) && remove_journal(journal)) return {};
  // Taken back at once; a journal that cannot go then only holds what the
  // image holds again.
  if (!put_back(fd, old)) return {Written::left, error};
  remove_journal(journal);
  return {Written::not_written, error != 0 ? error : EIO};
}

Recovery recover(int fd, const std::string& image_path) {
  const std::string journal = journal_path(image_path);
  const int journal_fd = open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (journal_fd < 0) {
    if (errno == ENOENT) return {};
    return {Recovered::refused,
            line(image_path, "変更の記録 (KZJ) を読めません。イメージは使えません")};
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  ssize_t got = 0;
  while ((got = ::read(journal_fd, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  close(journal_fd);

  const Parsed parsed = parse(bytes);
  const auto image_end = static_cast<std::uint64_t>(lseek(fd, 0, SEEK_END));
  bool fits = parsed.partition.first_byte + parsed.partition.length <= image_end &&
              parsed.name == file_name_of(image_path);
  for (const OldBytes& record : parsed.records)
    fits = fits && inside(parsed.partition, record.offset, record.size);
  if (parsed.state == Parse::foreign || (parsed.state == Parse::whole && !fits))
    return {
        Recovered::refused,
        line(
            image_path,
            "変更の記録 (KZJ) がこのイメージのものではないか、壊れています。イメージは使えません")};
  if (parsed.state == Parse::cut_short) {
    if (!remove_journal(journal))
      return {Recovered::failed, line(image_path, "途中までの変更の記録 (KZJ) を消せません")};
    return {
        Recovered::dropped,
        line(image_path, "途中までの変更の記録 (KZJ) を消しました (イメージは変わっていません)")};
  }
  if (!put_back(fd, parsed.records) || !remove_journal(journal))
    return {Recovered::failed, line(image_path, "終わらなかった変更を元に戻せません")};
  return {Recovered::rolled_back, line(image_path, "終わらなかった変更を元に戻しました")};
}

}  // namespace platform::sector_journal
