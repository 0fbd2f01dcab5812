// ID.DAT: every record carries its own number and a user ID of its own, and every read pointer of a
// message board lies between 0 and the board's message count, so that the
// prune's adjustment moves the right records and no pointer names a
// position that the header file does not have.
#include <unordered_map>

#include "maint/engine/check_parts.h"
#include "platform/file.h"
#include "store/user_records.h"

namespace maint::engine::check_parts {

namespace {

constexpr std::int32_t kBlankUserNumber = -2;
constexpr const char* kUserFile = "ID.DAT";
// The user ID: the text at this offset of a record, up to its first NUL.
constexpr std::size_t kUserIdOffset = 4;

std::string user_id_of(const std::array<std::uint8_t, store::kUserRecordSize>& bytes) {
  std::string id;
  for (std::size_t i = kUserIdOffset; i < kUserIdOffset + store::kUserIdLength && bytes[i] != 0;
       ++i)
    id += static_cast<char>(bytes[i]);
  return id;
}

}  // namespace

int check_user_file(const std::string& path, const std::array<int, store::kBoardCount>& counts,
                    bool whole_file, std::vector<Finding>& findings) {
  auto file = platform::File::open(path, platform::Intent::read);
  if (!file) return 0;  // no user registered yet
  const long size = file->size();
  if (whole_file && size % static_cast<long>(store::kUserRecordSize) != 0)
    findings.push_back(make_finding(FindingKind::user_file_size, Area::user_file, nullptr, -1,
                                    kUserFile, "", number_text(size), ""));
  std::array<std::uint8_t, store::kUserRecordSize> bytes{};
  // Each user ID with the first record that carries it.
  std::unordered_map<std::string, int> ids;
  int n = 0;
  for (; file->read(bytes.data(), bytes.size()) == bytes.size(); ++n) {
    if (bytes[store::user_layout::scramble_flag] != 0) store::scramble_user_record(bytes);
    std::int32_t number = 0;
    store::codec::read(bytes, store::user_layout::user_number, number);
    if (whole_file && number != n && number != kBlankUserNumber)
      findings.push_back(make_finding(FindingKind::user_number, Area::user_file, nullptr, n,
                                      kUserFile, "user_number", number_text(number),
                                      number_text(n)));
    const std::string id = user_id_of(bytes);
    if (whole_file && number != kBlankUserNumber && !id.empty()) {
      const auto [first, added] = ids.emplace(id, n);
      if (!added)
        findings.push_back(make_finding(FindingKind::user_id_duplicate, Area::user_file, nullptr, n,
                                        kUserFile, "user_id", id, number_text(first->second)));
    }
    for (int b = 0; b < store::kBoardCount; ++b) {
      if (counts[static_cast<std::size_t>(b)] < 0) continue;
      std::int16_t pointer = 0;
      store::codec::read(bytes, store::user_layout::read_pointers + 2 * static_cast<std::size_t>(b),
                         pointer);
      if (pointer < 0 || pointer > counts[static_cast<std::size_t>(b)]) {
        Finding finding = make_finding(FindingKind::read_pointer, Area::user_file, nullptr, n,
                                       kUserFile, "read_pointers", number_text(pointer),
                                       "0-" + number_text(counts[static_cast<std::size_t>(b)]));
        finding.board = b;
        findings.push_back(std::move(finding));
      }
    }
  }
  return n;
}

}  // namespace maint::engine::check_parts
