// A board tree: the 256 board records of one kind (message or file boards)
// with their children lists, the record file they are read from and written
// to, and the chain file that holds the children lists. The two kinds differ
// only in their records' own fields and in a few texts and rules, which the
// derived trees of store/board_message.h and store/board_file.h supply.
//
//   store::MessageBoardTree boards;                    // 256 records with defaults
//   boards.set_file_names("MBOARD.BIN", "MCHAIN.BIN", /*no_scan=*/true);
//   if (boards.read_record(5) == 0) boards[5].read_level = 3;
//   boards.write_record(5);
//   boards.close_record_file();
//
// Operations return 0 for success and -1 for failure and leave the message to
// the caller, except the chain file read, which prints its "ｴﾗｰn" marks, and
// the whole-tree load and save, which return the message to show.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/transaction.h"
#include "store/board_record.h"

namespace store {

// What tells the two kinds apart, besides their fields.
struct BoardKindTexts {
  const char* record_file_name;    // "MBOARD.BIN"
  const char* chain_file_name;     // "MCHAIN.BIN"
  const char* default_name;        // printf pattern taking the number
  const char* default_label;       // printf pattern taking the number
  const char* top_name;            // the usual name of place 0
  const char* records_missing;     // load: no record file
  const char* records_unreadable;  // load: "%d" is the first record that failed
  const char* records_unwritable;  // save: "%d" is the first record that failed
  bool chain_read_sets_parent;     // message boards take `parent` from the chain
};

// The outcome of a whole-tree load or save, with the text to show the operator
// (empty when there is nothing to show).
struct BoardTreeResult {
  bool ok = true;
  std::string message;
  // Load only: the chain file could not be read whole (an error mark was
  // printed), or gave no tree at all beside records in use, so the tree in
  // memory is only part of what the chain file held.
  bool chain_damaged = false;
  // Save only: the file that failed or was refused (the record file or the
  // chain file; neither was written). last_save_problem() says why.
  std::string failed_file;
};

using BoardPrint = std::function<void(std::string_view)>;
// Called with each record number before that record is read or written.
using BoardProgress = std::function<void(int number)>;

using BoardRecordBytes = std::span<std::uint8_t, kBoardRecordSize>;
using ConstBoardRecordBytes = std::span<const std::uint8_t, kBoardRecordSize>;

class BoardTree {
 public:
  virtual ~BoardTree();
  BoardTree(const BoardTree&) = delete;
  BoardTree& operator=(const BoardTree&) = delete;

  const BoardKindTexts& kind() const { return kind_; }

  // The record at place n (0-255); any other n is a programming error and
  // throws std::out_of_range.
  virtual BoardRecord& record(int n) = 0;
  virtual const BoardRecord& record(int n) const = 0;

  // File names are DOS paths: the setup program and the converter use the bare
  // names (current directory), the maintenance program joins them to its home.
  // With no_scan set, reading a record never opens the board's header file.
  void set_file_names(std::string_view record_file, std::string_view chain_file, bool no_scan);
  const std::string& record_file_name() const { return record_file_name_; }
  const std::string& chain_file_name() const { return chain_file_name_; }
  bool scanning() const { return !no_scan_; }
  // A read-only tree opens its record file for reading only and never creates
  // it (reads of a missing file fail, writes always fail), for readers that
  // must leave the home as it is. Turn scanning off as well: the header scans
  // create missing header files.
  void set_read_only(bool read_only);
  bool read_only() const { return read_only_; }
  // Where the chain file read prints its error marks (standard output by default).
  void set_print(BoardPrint print);

  // The defaults for place n, the number-derived name and label included; the
  // children list becomes empty.
  void set_defaults(int n);
  // Record n of the record file into place n: all 128 bytes or failure (the
  // record is then unchanged). The record file is opened for reading when it
  // is not open; a missing one is not created. Afterwards the kind's
  // read-time corrections apply, and the header scan runs unless no_scan is set.
  int read_record(int n);
  // Place n into record n of the record file, in place (opened for update,
  // created when missing); success needs all 128 bytes to reach the file.
  int write_record(int n);
  // After a pass of reads or writes (committing what was written); -1 when
  // the data could not be stored.
  int close_record_file();
  // For a caller that reads or writes the record file as a whole: place n from
  // the disk image of its record (with the kind's read-time corrections, no
  // header scan), and the disk image of place n.
  void take_record_image(int n, ConstBoardRecordBytes bytes) { decode(n, bytes); }
  void record_image(int n, BoardRecordBytes bytes) const { encode(n, bytes); }

  // Children lists. Append and insert are refused when t or c is not 0-255, t
  // is not a tree, c is t, or c is already listed under t. Insert puts c after
  // the first k children (k = 0: first; k beyond the list: last).
  int append_child(int t, int c);
  int insert_child(int t, int c, int k);
  // The 1-based position of c in t's list, or -1.
  int child_position(int t, int c) const;
  int remove_child(int t, int c);
  void clear_children(int t);

  // The chain file into the children lists (which the caller has emptied).
  // Errors print "ｴﾗｰ1" ... "ｴﾗｰ5" without a line end and fail with -2; the
  // lists keep what was read before the error. A missing file fails silently
  // with -1. `groups`, when given, receives the number of whole groups read.
  int read_chain_file(int* groups = nullptr);
  // One group per placed tree, in increasing tree number, as the chain file
  // alone. Fails when the file cannot be created or not everything could be
  // written.
  int write_chain_file();

  // Set the defaults of all records, then clear the list of and read records
  // 0-255, stopping at the first failure; closes the record file. Returns the
  // number of the record that failed, or kBoardCount when all were read.
  int read_all_records(const BoardProgress& progress = {});
  // The whole-tree load of the setup program: read_all_records; a missing
  // first record makes place 0 a fresh top tree (and is a success with a
  // message), a later one fails with a message. After a success the chain file
  // is read; its errors do not make the load fail.
  BoardTreeResult load(const BoardProgress& progress = {});
  // The whole-tree save: force the top tree's values, then replace the
  // record file (records 0-255, and whatever an old file holds after them)
  // and the chain file in one transaction: both or neither. A record file
  // that cannot be written has the message naming the first record that did
  // not reach it; every failure names its file (failed_file).
  BoardTreeResult save(const BoardProgress& progress = {});
  // The parts of save, for a caller with a transaction of its own: the
  // record file staged (its top values forced), and the chain file staged.
  BoardTreeResult stage_records(platform::Transaction& transaction,
                                const BoardProgress& progress = {});
  bool stage_chain_file(platform::Transaction& transaction);
  // The values place 0 always has when saved.
  void force_top_values();

 protected:
  explicit BoardTree(const BoardKindTexts& kind);
  // Numbers and creation defaults; the derived tree calls it once its records exist.
  void create_records();

  // Kind-specific parts of the operations above.
  virtual void set_creation_defaults(int n) = 0;  // fields that a reset leaves alone
  virtual void set_kind_defaults(int n) = 0;
  virtual void encode(int n, BoardRecordBytes bytes) const = 0;
  virtual void decode(int n, ConstBoardRecordBytes bytes) = 0;  // with the corrections
  virtual void scan(int n) = 0;
  virtual void force_kind_top_values() = 0;

 private:
  bool open_record_file(bool for_writing);
  void print(std::string_view text) const;

  const BoardKindTexts& kind_;
  std::string record_file_name_;
  std::string chain_file_name_;
  bool no_scan_ = false;
  bool read_only_ = false;
  BoardPrint print_;
  std::unique_ptr<platform::File> record_file_;
  bool record_file_writable_ = false;
};

// The 256 records of one kind, with what every kind has alike: typed access,
// the scan hook that reading a record runs, and the record's disk image
// through the kind's to_image.
template <class Record>
class TypedBoardTree : public BoardTree {
 public:
  // Refreshes a record's message range or file count after it was read (when
  // scanning is on).
  using Scan = std::function<void(Record&)>;

  Record& operator[](int n) { return records_.at(static_cast<std::size_t>(n)); }
  const Record& operator[](int n) const { return records_.at(static_cast<std::size_t>(n)); }
  Record& record(int n) override { return (*this)[n]; }
  const Record& record(int n) const override { return (*this)[n]; }

  void set_scan(Scan scan) { scan_ = std::move(scan); }

 protected:
  TypedBoardTree(const BoardKindTexts& kind, Scan scan) : BoardTree(kind), scan_(std::move(scan)) {}

  void encode(int n, BoardRecordBytes bytes) const override {
    encode_record(to_image((*this)[n]), bytes);
  }
  void scan(int n) override {
    if (scan_) scan_((*this)[n]);
  }

 private:
  std::array<Record, kBoardCount> records_;
  Scan scan_;
};

}  // namespace store
