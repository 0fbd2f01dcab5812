// kzgen's generator: a complete, consistent BBS home and drive tree from a
// seed and a few sizes. Everything is written through the store's own record
// code and the platform layer with drive A: mapped to OUTDIR/A:
//
//   A:\BBS\        KZ.BIN CHANNEL.BIN MBOARD.BIN MCHAIN.BIN FBOARD.BIN FCHAIN.BIN
//                  ID.DAT, and the working directories HELP PROF TEXT MAIL PDAT
//   A:\MESS\<label>\  MHEADER.DAT MTEXT.DAT of every message board
//   A:\FILE\<label>\  FHEADER.DAT and FILEnnnn.BIN/.TXT/.ALS of every file board
//
// The same settings always give the same bytes: all randomness comes from the
// seed and every time stamp is derived from it, never from the clock.
//
//   kzgen::Settings settings;
//   settings.output_directory = "/tmp/home";
//   kzgen::HomeSummary home = kzgen::generate_home(settings);
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/kzgen/settings.h"

namespace kzgen {

// A file or directory that could not be written, or an output directory that
// already holds something.
class GenerationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MessageBoardSummary {
  int place = 0;
  bool placed = true;
  bool one_line = false;
  int first_number = 0;  // 0 when the board has no messages
  int last_number = 0;
  int count = 0;
  int erased = 0;
  std::int64_t text_bytes = 0;  // size of MTEXT.DAT
};

struct FileBoardSummary {
  int place = 0;
  bool placed = true;
  int entries = 0;  // records of FHEADER.DAT, erased ones included
  int erased = 0;
  int aliases = 0;                    // alias entries on this board
  std::vector<int> missing_bodies;    // live entries whose FILEnnnn.BIN is missing
  std::vector<int> missing_comments;  // entries flagged with a comment text that is missing
};

struct HomeSummary {
  std::string drive_root;                      // host directory of drive A: (OUTDIR/A)
  std::string home;                            // host home directory (OUTDIR/A/BBS), A:\BBS
  std::vector<int> message_trees, file_trees;  // places of the trees below the top
  std::vector<MessageBoardSummary> message_boards;
  std::vector<FileBoardSummary> file_boards;
  int users = 0;
  int scrambled_users = 0;
};

// Writes the home. OUTDIR is created when missing; OUTDIR/A must not exist or
// be empty, so that no file of an earlier home is left among the new ones.
// Throws GenerationError.
HomeSummary generate_home(const Settings& settings);

// Writes the home into a new disk image, settings.image: the home is made in
// a scratch folder beside it, then copied into the image's one partition,
// which is drive A (the summary's drive_root is the image, its home A:\BBS).
// Throws GenerationError; no image is left behind then.
HomeSummary generate_image_home(const Settings& settings);

}  // namespace kzgen
