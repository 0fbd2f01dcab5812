// ID.DAT: record 0 for the system operator, then one record per user, each
// carrying its own number. Levels vary (a few IDs are deleted, level 0); every
// user has a read pointer for every message board that holds messages,
// somewhere from its first record to past its last; about a third of the
// records are stored scrambled. The record layout is the user record store's;
// the records are written here in one pass because the store only ever
// changes read pointers of records that exist.
#include <array>

#include "platform/file.h"
#include "store/byte_codec.h"
#include "store/fixed_text.h"
#include "tools/kzgen/home.h"
#include "tools/kzgen/texts.h"

namespace kzgen {

namespace {

namespace layout = store::user_layout;
using RecordBytes = std::array<std::uint8_t, store::kUserRecordSize>;

constexpr std::uint32_t kDaySeconds = 86400;
// The host's text fields for the user ID, the handle and the name.
constexpr std::size_t kIdField = 4, kHandleField = 23, kNameField = 42;
constexpr std::size_t kWriteBlock = 256;  // records per write

template <std::size_t W>
void put_field(RecordBytes& bytes, std::size_t offset, std::string_view text) {
  store::codec::write(bytes, offset, store::FixedText<W>(text));
}

std::int16_t level_of(int n, Random& random) {
  if (n == 0) return 7;
  std::uint32_t roll = random.below(100);
  if (roll < 4) return 0;   // ID deleted
  if (roll < 30) return 2;  // new member
  if (roll < 80) return 3;  // member
  if (roll < 92) return 4;  // special member
  if (roll < 97) return 5;  // sig-op
  return 6;                 // sub-op
}

}  // namespace

void write_user_file(Home& home, HomeSummary& summary) {
  const Settings& settings = home.settings;
  Random random = Random::stream(settings.seed, part_users);
  const std::string path = Home::home_path("ID.DAT");
  auto file = platform::File::open(path, platform::Intent::create_when_missing,
                                   platform::Access::owner_only);
  if (!file) cannot_write(path);

  std::string block;
  block.reserve(kWriteBlock * store::kUserRecordSize);
  for (int n = 0; n < settings.users; ++n) {
    RecordBytes bytes{};
    store::codec::write(bytes, layout::user_number, static_cast<std::int32_t>(n));
    put_field<18>(bytes, kIdField, home.user_id(n));
    put_field<18>(bytes, kHandleField, Home::handle_of(n));
    put_field<34>(
        bytes, kNameField,
        std::string(random.pick(texts::family_names)) + " " + random.pick(texts::given_names));
    // Registered, previous and last log-in.
    std::uint32_t registered = home.base_time - random.below(365 * kDaySeconds);
    std::uint32_t previous = home.base_time + random.below(400 * kDaySeconds);
    std::uint32_t last = previous + random.below(10 * kDaySeconds);
    const std::uint32_t times[] = {registered, previous, last};
    for (std::size_t t = 0; t < std::size(times); ++t)
      store::codec::write(bytes, layout::login_times[t], times[t]);
    store::codec::write(bytes, layout::level, static_cast<std::uint16_t>(level_of(n, random)));

    for (const MessageBoardSummary& board : summary.message_boards) {
      std::int16_t pointer = 0;
      std::uint32_t roll = random.below(10);
      if (roll >= 2)
        pointer =
            static_cast<std::int16_t>(roll < 5 ? board.count : random.between(0, board.count));
      store::codec::write(bytes, layout::read_pointers + 2 * static_cast<std::size_t>(board.place),
                          pointer);
    }

    if (random.chance(1, 3)) {
      bytes[layout::scramble_flag] = 1;
      store::scramble_user_record(bytes);
      ++summary.scrambled_users;
    }
    block.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (block.size() >= kWriteBlock * store::kUserRecordSize || n + 1 == settings.users) {
      if (file->write(block.data(), block.size()) != block.size()) cannot_write(path);
      block.clear();
    }
  }
  if (!file->close()) cannot_write(path);
  summary.users = settings.users;
}

}  // namespace kzgen
