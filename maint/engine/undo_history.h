// The undo history of the maintenance runs: besides the journal of the last
// run (KZM.JNL), the finished journals of the runs before it, newest first
// (KZMH01.JNL, KZMH02.JNL, ...), their kept copies in KZMKEEP. "KZM undo"
// gives back the last run; its journal then goes and the newest of the
// history takes its place, so that the next undo goes one run further back.
//
// How many runs stand is the home's setting ([history] records = N in
// KZM.INI, 5 when not set); the oldest go first, also while the kept copies
// take more than the board files they are copies of (the run before the last
// stays all the same).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/maintenance_journal.h"

namespace maint {

struct HistoryRecord {
  std::string path;  // its journal file
  store::Journal journal;
  int files = 0;                // files it would put back
  std::int64_t kept_bytes = 0;  // what its kept copies take
};

// The records that an undo can give back, the last run's first (when its
// journal is finished), read only; a damaged one ends the list.
std::vector<HistoryRecord> read_history(const std::string& home);

// Before a new run's journal: the last finished journal becomes the newest of
// the history, which keeps `records` - 1 older runs at most and stays within
// its size bound; kept copies that no journal names go. Sets `highest` to the
// highest number of a kept copy still named. False when a file could not be
// moved or removed (nothing the history still names is lost).
bool make_room_for_run(const std::string& home, int records, int& highest);

// When the run of KZM.JNL is done with (undone, taken back, or a journal never
// finished): the journal goes, with the kept copies that only it names, and
// the newest of the history takes its place. Nothing is done through a link
// at KZM.JNL or KZMKEEP.
bool forget_last_run(const std::string& home);

// The kept copies that no journal of the history names (those of a last
// run whose journal cannot be trusted) move to the folder `aside`, made anew.
void set_aside_kept_copies(const std::string& home, const std::string& aside);

// A history whose renames were cut off (KZM.JNL missing while older journals
// stand, or a gap in their numbers) is closed up.
void settle_history(const std::string& home);

// The home's setting: how many runs the history keeps (the last one included).
int history_records_setting(const std::string& home);

}  // namespace maint
