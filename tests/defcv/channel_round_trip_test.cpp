// -t then -b gives back the same CHANNEL.BIN for random records of every shape
// that a positional definition line can carry, converted in-process.
#include <gtest/gtest.h>

#include <random>

#include "defcv/converter.h"
#include "store/channel_record.h"
#include "support/temp_tree.h"

namespace {

using store::ChannelImage;
using testing_support::ScopedCurrentDirectory;
using testing_support::TempTree;

class RandomChannel {
 public:
  explicit RandomChannel(unsigned seed) : random_(seed) {}

  ChannelImage make() {
    ChannelImage c;
    c.in_use = flag();
    c.direct = flag();
    c.dte_speed = number<std::uint32_t>();
    text(c.reset_command);
    text(c.init_command);
    text(c.answer_command);
    c.init_wait = number<std::int16_t>();
    c.timeout = number<std::int16_t>();
    c.use_hours = number<std::uint32_t>() & 0x00FFFFFF;
    c.chat_allowed = flag();
    c.filedown_allowed = flag();
    c.rest_chat_level = static_cast<std::int16_t>(1 + random_() % 8);  // 8: prohibited
    c.rest_filedown_level = static_cast<std::int16_t>(1 + random_() % 8);
    c.connect_wait = number<std::int16_t>();
    c.marker1 = store::kChannelMarker1;
    c.marker2 = store::kChannelMarker2;
    return c;
  }

 private:
  template <class T>
  T number() {
    return static_cast<T>(random_());
  }
  std::uint8_t flag() { return random_() & 1; }

  // A command that is not empty, holds no double quote and does not end in a
  // blank: blanks, tabs and ';' inside or in front, double-byte characters
  // (some with 0x5C or 0x40 as their second byte) and single-byte katakana.
  template <std::size_t W>
  void text(store::FixedText<W>& field) {
    static const char* pieces[] = {"A",        "z",        "9",  " ", "\t", ";", "\\",
                                   "\x83\x5C", "\x81\x40", "漢", "ｶ", "&",  "="};
    std::string value;
    while (value.empty()) {
      std::size_t length = 1 + random_() % W;
      for (;;) {
        std::string piece = pieces[random_() % std::size(pieces)];
        if (value.size() + piece.size() > length) break;
        value += piece;
      }
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    }
    field.assign(value);
  }

  std::mt19937 random_;
};

TEST(ChannelRoundTrip, RandomRecordsComeBackByteForByte) {
  TempTree tree;
  ScopedCurrentDirectory here(tree.root());
  std::string printed;
  auto print = [&](std::string_view text) { printed += text; };
  RandomChannel random(20261221);
  for (int round = 0; round < 60; ++round) {
    std::string original;
    for (int n = 1; n <= store::kChannelCount; ++n) {
      std::array<std::uint8_t, store::kChannelRecordSize> bytes{};
      store::encode_record(random.make(), bytes);
      original.append(bytes.begin(), bytes.end());
    }
    tree.write_file("CHANNEL.BIN", original);
    ASSERT_EQ(defcv::run_converter({"-c", "-t", "c"}, print), 0) << printed;
    std::remove(tree.path("CHANNEL.BIN").c_str());
    printed.clear();
    ASSERT_EQ(defcv::run_converter({"-c", "c"}, print), 0) << printed;
    printed.clear();
    std::string back = tree.read_file("CHANNEL.BIN");
    ASSERT_EQ(back.size(), original.size()) << "round " << round;
    for (std::size_t i = 0; i < back.size(); ++i)
      ASSERT_EQ(back[i], original[i]) << "round " << round << ", byte " << i;
  }
}

}  // namespace
