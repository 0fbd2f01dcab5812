// -t then -b gives back the same KZ.BIN for records of every shape that a
// definition line can carry: random records, converted in-process.
#include <gtest/gtest.h>

#include <random>

#include "defcv/converter.h"
#include "store/sjis.h"
#include "store/system_record.h"
#include "support/temp_tree.h"

namespace {

using store::SystemImage;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedEnv;
using testing_support::TempTree;

class RandomRecord {
 public:
  explicit RandomRecord(unsigned seed) : random_(seed) {}

  SystemImage make() {
    SystemImage s;
    text(s.netname);
    for (auto* dir : {&s.dir_help, &s.dir_prof, &s.dir_text, &s.dir_mail, &s.dir_bint, &s.dir_pdat})
      directory(*dir);
    text(s.id_sysop);
    text(s.id_guest);
    text(s.id_header);
    text(s.second_pass);
    for (auto& memo : s.sysopmemo) text(memo);
    for (auto& minutes : s.n_cntime) minutes = number<std::uint16_t>();
    for (auto& minutes : s.t_cntime) minutes = number<std::uint16_t>();
    // Three bytes of the draw are kept: 0x12345678 becomes 0x00345678.
    s.t_time = number<std::uint32_t>() & 0x00FFFFFF;
    for (auto* n : {&s.noinput, &s.guest_pointer, &s.signuplevel, &s.aclog_line, &s.scalllog_line,
                    &s.signupwrite})
      *n = number<std::int16_t>();
    for (auto* flag : {&s.hostnoinput, &s.directnoinput, &s.chatnoinput, &s.acsyslog, &s.filelog,
                       &s.iderrorlog, &s.debuglog, &s.coreleft, &s.clock, &s.loopcount, &s.idshort,
                       &s.restobase, &s.sw_esc, &s.sw_bell, &s.sw_aclog, &s.systemlog, &s.abortlog})
      *flag = number<std::uint8_t>() & 1;
    for (auto* n : {&s.newsmode, &s.filenewstime, &s.filenewsbat}) *n = number<std::uint8_t>();
    // Three switch bits, so 0-7 here and for the file boards; the sign-up word below has four,
    // 0-15.
    s.message_board_switches = number<std::uint8_t>() & 0x07;
    s.file_board_switches = number<std::uint8_t>() & 0x07;
    s.signup_word = number<std::uint16_t>() & 0x0F;
    for (auto* word : {&s.mlinkup_word, &s.useradddisp_word, &s.guestesc_word, &s.exthelp_word})
      *word = number<std::uint16_t>() & 1;
    s.guestsecret_byte = number<std::uint8_t>() & 1;
    s.automailopt = number<std::uint16_t>();
    for (auto* colour : {&s.cl_kz, &s.cl_ver, &s.cl_copy, &s.cl_netname, &s.cl_line, &s.cl_notuse,
                         &s.cl_rest, &s.cl_wait, &s.cl_connect})
      *colour = number<std::uint16_t>();
    return s;
  }

 private:
  template <class T>
  T number() {
    // The cast keeps the low bits of a 32-bit draw, so signed fields get negative values too:
    // 0x0001FFFF gives -1 as an int16_t.
    return static_cast<T>(random_());
  }

  // Any text without a double quote and without a trailing blank, made of
  // whole characters: blanks, tabs and ';' inside, double-byte characters
  // (some with 0x5C or 0x40 as their second byte) and single-byte katakana;
  // now and then it ends in half a double-byte character, as a field cut at
  // its width does.
  std::string text_of_at_most(std::size_t width) {
    static const char* pieces[] = {"A",        "z",        "9",  " ", "\t", ";",       "\\",
                                   "\x83\x5C", "\x81\x40", "漢", "ｶ", "-",  "\x88\x9F"};
    std::string value;
    std::size_t length = random_() % (width + 1);
    for (;;) {
      std::string piece = pieces[random_() % std::size(pieces)];
      if (value.size() + piece.size() > length) break;
      value += piece;
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (value.size() < length && random_() % 4 == 0) value += '\x89';
    return value;
  }

  template <std::size_t W>
  void text(store::FixedText<W>& field) {
    field.assign(text_of_at_most(W));
  }

  // A directory as the directory parser keeps it: no trailing backslash.
  void directory(store::DirectoryText& field) {
    std::string value = "C:" + text_of_at_most(66);
    // Looking at the last byte alone would take the 0x5C of "\x83\x5C" for a backslash and leave
    // half a character. The loop stops at the colon of "C:" at the latest.
    while (store::ends_with_single_byte(value, '\\') || store::ends_with_single_byte(value, ' ') ||
           store::ends_with_single_byte(value, '\t'))
      value.pop_back();
    field.assign(value);
  }

  std::mt19937 random_;
};

TEST(SystemRoundTrip, RandomRecordsComeBackByteForByte) {
  TempTree tree;
  ScopedEnv home("KZ_HOME", tree.root().c_str());
  ScopedEnv no_drive_a("KZ_DRIVE_A", nullptr);
  ScopedCurrentDirectory here(tree.root());
  std::string printed;
  auto print = [&](std::string_view text) { printed += text; };
  // A fixed seed, so the round number in a failure leads to the same record on the next run.
  RandomRecord random(20261220);
  for (int round = 0; round < 200; ++round) {
    std::array<std::uint8_t, store::kSystemRecordSize> original{};
    store::encode_record(random.make(), original);
    tree.write_file("KZ.BIN", std::string(original.begin(), original.end()));
    ASSERT_EQ(defcv::run_converter({"-c", "-t", "s"}, print), 0) << printed;
    printed.clear();
    // Reads the KZ.DEF that the first conversion wrote and writes over KZ.BIN, which is why the
    // original bytes are kept in memory.
    ASSERT_EQ(defcv::run_converter({"-c", "s"}, print), 0) << printed;
    printed.clear();
    std::string back = tree.read_file("KZ.BIN");
    // Counting up to the first differing byte makes a failure print its offset in the record.
    std::size_t first_difference = 0;
    while (first_difference < back.size() &&
           back[first_difference] == static_cast<char>(original[first_difference]))
      ++first_difference;
    ASSERT_EQ(first_difference, original.size()) << "round " << round;
  }
}

}  // namespace
