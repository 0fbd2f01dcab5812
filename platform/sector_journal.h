// The sector journal of an image drive: how a change of a partition's sectors
// reaches the image whole or not at all, whatever stops the program.
//
// States, in this order:
//
//   STAGED     The changed sectors are in memory (platform/fat_volume.h); the
//              image is untouched.
//   JOURNALED  The old bytes of every sector the change will overwrite are
//              in the journal beside the image, "NAME.KZJ" for an image
//              "NAME.EXT", written through with its directory. From here a
//              stop is taken back at the next start.
//   WRITTEN    The copies made and the new sectors written to the image, and
//              through to its disk.
//   COMMITTED  The journal removed (its directory written through): the
//              commit point.
//
// A failure before JOURNALED leaves the image as it was; one after it writes
// the old bytes back at once and removes the journal; only when that fails
// too does the journal stand for the next start.
//
// At the start, before anything reads the image, recover() puts back the
// bytes of a journal that stands and is whole (its checksum right, each piece
// inside the partition it names, for this image); a journal cut short was
// never acted on (the image changes only after it is durable) and goes. A
// journal of another image, or one that does not add up, is refused and left
// as it is.
//
// The journal holds: "KZSJRNL3", the image's file name, the partition's
// first byte and length, the number of records, each record (a kind byte,
// offset in the file, length, then the old bytes, except for kind 1: a run
// of 512-byte sectors that held only zeros), and a checksum (FNV-1a over
// 64-bit words, folded to 32 bits) of all before it; all numbers
// little-endian.
//
//   std::vector<sector_journal::Piece> pieces = ...;   // offsets in the file
//   auto written = sector_journal::write(fd, "/srv/DISK.NHD", partition, pieces);
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::sector_journal {

struct Piece {
  std::uint64_t offset = 0;  // in the image file
  std::span<const std::uint8_t> bytes;
};

// `size` bytes copied within the image, from where they stand before the
// change.
struct Copy {
  std::uint64_t from = 0;  // in the image file
  std::uint64_t to = 0;
  std::uint64_t size = 0;
};

struct Range {
  std::uint64_t first_byte = 0;
  std::uint64_t length = 0;
};

// "NAME.KZJ" beside image "NAME.EXT".
std::string journal_path(const std::string& image_path);

enum class Written {
  done,         // the image holds the new bytes
  not_written,  // the image is as it was (error says why)
  left,         // the image could not be put back: the journal stands
};
struct WriteResult {
  Written outcome = Written::done;
  int error = 0;  // errno of the step that failed
};

// Makes `copies` and then writes `pieces`, every one inside `partition`,
// into the image open read-write as `fd`; no copy's bytes overlap another
// copy or a piece. Pieces that follow each other in the file go into the
// journal as one and are written together.
WriteResult write(int fd, const std::string& image_path, Range partition,
                  const std::vector<Piece>& pieces, const std::vector<Copy>& copies = {});

enum class Recovered {
  nothing,      // no journal stands
  rolled_back,  // an unfinished change was taken back
  dropped,      // a journal cut short, never acted on, was removed
  refused,      // a journal that is not this image's or does not add up: left
  failed,       // the image could not be written back: the journal stands
};
struct Recovery {
  Recovered outcome = Recovered::nothing;
  std::string message;  // a line for the operator, naming the image, unless nothing
};

Recovery recover(int fd, const std::string& image_path);

}  // namespace platform::sector_journal
