// CHANNEL.BIN as any file may hold it: the load stops at the first record that
// is short or lacks its markers, a save then makes the file whole, and the
// converter turns a whole file into CHANNEL.DEF.
#include <string>
#include <vector>

#include "defcv/converter.h"
#include "fuzz/support/fuzz_support.h"
#include "store/byte_codec.h"
#include "store/channel_record.h"

namespace {

// The channel the load must stop at: the first one that is short or lacks its
// markers, 11 when all ten are there.
int first_bad_channel(std::string_view file) {
  for (int n = 1; n <= store::kChannelCount; ++n) {
    const std::size_t offset = static_cast<std::size_t>(n - 1) * store::kChannelRecordSize;
    if (file.size() < offset + store::kChannelRecordSize) return n;
    const auto* end =
        reinterpret_cast<const std::uint8_t*>(file.data()) + offset + store::kChannelRecordSize;
    std::uint16_t marker1 = static_cast<std::uint16_t>(end[-4] | (end[-3] << 8));
    std::uint16_t marker2 = static_cast<std::uint16_t>(end[-2] | (end[-1] << 8));
    if (marker1 != store::kChannelMarker1 || marker2 != store::kChannelMarker2) return n;
  }
  return store::kChannelCount + 1;
}

}  // namespace

KZ_FUZZ_TARGET(channel_records) {
  auto& workspace = kz_fuzz::Workspace::enter();
  const std::string_view file = kz_fuzz::as_text(data, size);
  workspace.write("a/BBS/CHANNEL.BIN", file);
  const kz_fuzz::Snapshot before = workspace.snapshot();
  const int expected = first_bad_channel(file);

  int code = defcv::run_converter({"-c", "-t", "c"}, kz_fuzz::print_sink);
  KZ_FUZZ_CHECK(code == (expected > store::kChannelCount ? defcv::kExitNormal : defcv::kExitFatal));
  workspace.expect_changes_only_in(before, {"a/BBS/CHANNEL.DEF"});

  store::ChannelRecords channels;
  channels.name_file();
  KZ_FUZZ_CHECK(channels.load_all() == expected);
  if (expected <= store::kChannelCount) {
    store::ChannelRecord fresh(static_cast<std::uint16_t>(expected));
    KZ_FUZZ_CHECK(static_cast<const store::ChannelImage&>(channels[expected]) ==
                  static_cast<const store::ChannelImage&>(fresh));
  }
  KZ_FUZZ_CHECK(channels.save_all() == 0);
  const std::string saved = workspace.read("a/BBS/CHANNEL.BIN");
  KZ_FUZZ_CHECK(saved.size() ==
                std::max<std::size_t>(size, store::kChannelCount * store::kChannelRecordSize));
  store::ChannelRecords again;
  again.name_file();
  KZ_FUZZ_CHECK(again.load_all() == store::kChannelCount + 1);
  workspace.expect_changes_only_in(before, {"a/BBS/CHANNEL.DEF", "a/BBS/CHANNEL.BIN"});
}
