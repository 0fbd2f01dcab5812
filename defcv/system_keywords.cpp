/*
 * Links each key of the system definition to a function that parses the current value and puts it
 * in a member of the record. Small factories build these functions from a member pointer or a
 * switch object, and build_table gathers them, generating the numbered keys in loops. The table is
 * built at the first lookup and then shared unchanged. A lookup walks it from the start and
 * returns the entry, whose function the caller runs with the reader still on that line.
 */
#include "defcv/system_keywords.h"

#include "platform/ascii.h"
#include "store/format.h"

namespace defcv {

namespace {

using store::SystemImage;
using store::SystemSwitch;
using Store = std::function<void(DefinitionReader&, SystemImage&)>;

// The closure keeps a pointer to the member and not to a record, so one table serves whichever
// record is passed in. W is deduced from the field.
template <std::size_t W>
Store text(store::FixedText<W> SystemImage::*field) {
  return [field](DefinitionReader& r, SystemImage& s) { (s.*field).assign(r.parse_text()); };
}

// Differs from text only in the parser, which drops one closing backslash.
Store directory(store::DirectoryText SystemImage::*field) {
  return [field](DefinitionReader& r, SystemImage& s) { (s.*field).assign(r.parse_directory()); };
}

// The permitted range follows from the size of the member: a two-byte field asks for 16 bits. The
// cast brings the parser's signed result back to the member's type, so for an unsigned two-byte
// field -1 becomes 65535.
template <class Number>
Store integer(Number SystemImage::*field) {
  return [field](DefinitionReader& r, SystemImage& s) {
    s.*field = static_cast<Number>(r.parse_integer(8 * sizeof(Number)));
  };
}

// A word other than on or off gives -1, which counts as true here. That value stays in memory
// only, because the parser has recorded an error and a conversion with errors writes nothing.
Store switch_of(SystemSwitch setting) {
  return [setting](DefinitionReader& r, SystemImage& s) { setting.set(s, r.parse_switch() != 0); };
}

// Wraps a byte member in a SystemSwitch, so plain flags and the named switches share one closure.
Store flag(std::uint8_t SystemImage::*field) {
  return switch_of(store::system_switch::flag(field));
}

// A failed parse returns 0xFFFFFFFF, which the cast narrows to 0xFFFF; the recorded error keeps it
// from being saved.
Store hex(std::uint16_t SystemImage::*field) {
  return [field](DefinitionReader& r, SystemImage& s) {
    s.*field = static_cast<std::uint16_t>(r.parse_hex(16));
  };
}

// Names must be unique ignoring ASCII case, since a lookup stops at the first match and a later
// duplicate would never be reached.
std::vector<SystemKeyword> build_table() {
  namespace sw = store::system_switch;
  // The nullptr makes an empty function, the mark by which text_to_binary recognises END.
  std::vector<SystemKeyword> table = {
      {"END", nullptr},
      {"NETNAME", text(&SystemImage::netname)},
      {"DIR_HELP", directory(&SystemImage::dir_help)},
      {"DIR_PROF", directory(&SystemImage::dir_prof)},
      {"DIR_TEXT", directory(&SystemImage::dir_text)},
      {"DIR_MAIL", directory(&SystemImage::dir_mail)},
      {"DIR_BINT", directory(&SystemImage::dir_bint)},
      {"DIR_PDAT", directory(&SystemImage::dir_pdat)},
      {"ID_SYSOP", text(&SystemImage::id_sysop)},
      {"ID_GUEST", text(&SystemImage::id_guest)},
      {"ID_HEADER", text(&SystemImage::id_header)},
      {"SECOND_PASS", text(&SystemImage::second_pass)},
  };
  // Captures k by value, because the closures outlive the loop. The names run from SYSOPMEMO0 to
  // kMemoCount - 1, as memo_piece writes them.
  for (std::size_t k = 0; k < store::kMemoCount; ++k)
    table.push_back({store::format("SYSOPMEMO%zu", k), [k](DefinitionReader& r, SystemImage& s) {
                       s.sysopmemo[k].assign(r.parse_text());
                     }});
  // The first letter of the prefix decides which array the closure fills: N_CNTIME3 stores into
  // n_cntime[3] and T_CNTIME3 into t_cntime[3].
  for (const char* prefix : {"N_CNTIME", "T_CNTIME"}) {
    bool normal = prefix[0] == 'N';
    for (std::size_t level = 0; level < store::kLevelCount; ++level)
      table.push_back({store::format("%s%zu", prefix, level),
                       [normal, level](DefinitionReader& r, SystemImage& s) {
                         // Must be a reference, or the value would go into a copy of the array.
                         auto& minutes = normal ? s.n_cntime : s.t_cntime;
                         minutes[level] = static_cast<std::uint16_t>(r.parse_integer());
                       }});
  }
  std::vector<SystemKeyword> rest = {
      {"T_TIME", [](DefinitionReader& r, SystemImage& s) { s.t_time = r.parse_timetable(); }},
      {"NOINPUT", integer(&SystemImage::noinput)},
      {"HOSTNOINPUT", flag(&SystemImage::hostnoinput)},
      {"DIRECTNOINPUT", flag(&SystemImage::directnoinput)},
      {"CHATNOINPUT", flag(&SystemImage::chatnoinput)},
      {"GUEST_POINTER", integer(&SystemImage::guest_pointer)},
      {"SIGNUPLEVEL", integer(&SystemImage::signuplevel)},
      {"GUESTESC", switch_of(sw::guestesc)},
      {"SYSTEMLOG", flag(&SystemImage::systemlog)},
      {"ACSYSLOG", flag(&SystemImage::acsyslog)},
      {"FILELOG", flag(&SystemImage::filelog)},
      {"SIGNUPLOG", switch_of(sw::signuplog)},
      {"CHANGEDATALOG", switch_of(sw::changedatalog)},
      {"IDERRORLOG", flag(&SystemImage::iderrorlog)},
      {"ABORTLOG", flag(&SystemImage::abortlog)},
      {"DEBUGLOG", flag(&SystemImage::debuglog)},
      {"CORELEFT", flag(&SystemImage::coreleft)},
      {"CLOCK", flag(&SystemImage::clock)},
      {"LOOPCOUNT", flag(&SystemImage::loopcount)},
      {"ACLOG_LINE", integer(&SystemImage::aclog_line)},
      {"SCALLLOG_LINE", integer(&SystemImage::scalllog_line)},
      {"IDSHORT", flag(&SystemImage::idshort)},
      {"RESTOBASE", flag(&SystemImage::restobase)},
      {"ONLINESIGNUP", switch_of(sw::onlinesignup)},
      {"SIGNUPCHECK", switch_of(sw::signupcheck)},
      {"SIGNUPWRITE", integer(&SystemImage::signupwrite)},
      {"MLINKUP", switch_of(sw::mlinkup)},
      {"USERADDDISP", switch_of(sw::useradddisp)},
      {"EXTHELP", switch_of(sw::exthelp)},
      {"AUTOMAILOPT",
       [](DefinitionReader& r, SystemImage& s) {
         // The hour is stored plus one: -1 (none) is 0.
         std::int64_t hour = r.parse_integer_in({-1, 0xFFFE});
         // The limits make the sum fit 16 bits: -1 gives 0, 23 gives 24, and the highest accepted
         // value 0xFFFE gives 0xFFFF. A failed parse returns -1 and so also gives 0.
         s.automailopt = static_cast<std::uint16_t>(hour + 1);
       }},
      {"NEWSMODE", integer(&SystemImage::newsmode)},
      {"FILENEWSTIME", integer(&SystemImage::filenewstime)},
      {"FILENEWSBAT", integer(&SystemImage::filenewsbat)},
      {"SW_MBSKIP", switch_of(sw::sw_mbskip)},
      {"SW_MBLISTOFF", switch_of(sw::sw_mblistoff)},
      {"SW_MBNTITLEOFF", switch_of(sw::sw_mbntitleoff)},
      {"SW_FBSKIP", switch_of(sw::sw_fbskip)},
      {"SW_FBLISTOFF", switch_of(sw::sw_fblistoff)},
      {"SW_FBNTITLEOFF", switch_of(sw::sw_fbntitleoff)},
      {"SW_ESC", flag(&SystemImage::sw_esc)},
      {"SW_BELL", flag(&SystemImage::sw_bell)},
      {"SW_ACLOG", flag(&SystemImage::sw_aclog)},
      {"SW_GUESTSECRET", switch_of(sw::sw_guestsecret)},
      {"CL_KZ", hex(&SystemImage::cl_kz)},
      {"CL_VER", hex(&SystemImage::cl_ver)},
      {"CL_COPY", hex(&SystemImage::cl_copy)},
      {"CL_NETNAME", hex(&SystemImage::cl_netname)},
      {"CL_LINE", hex(&SystemImage::cl_line)},
      {"CL_NOTUSE", hex(&SystemImage::cl_notuse)},
      {"CL_REST", hex(&SystemImage::cl_rest)},
      {"CL_WAIT", hex(&SystemImage::cl_wait)},
      {"CL_CONNECT", hex(&SystemImage::cl_connect)},
  };
  // Appends the fixed keys after the generated ones.
  table.insert(table.end(), rest.begin(), rest.end());
  return table;
}

}  // namespace

// A local static is built once, at the first call, and lives until the program ends. It is never
// modified, so the pointers handed out by find_system_keyword stay valid.
const std::vector<SystemKeyword>& system_keywords() {
  static const std::vector<SystemKeyword> table = build_table();
  return table;
}

// Compares whole names, so SYSOPMEMO1 does not match a key SYSOPMEMO10.
const SystemKeyword* find_system_keyword(std::string_view key) {
  for (const SystemKeyword& keyword : system_keywords())
    if (platform::equals_ignoring_ascii_case(keyword.name, key)) return &keyword;
  return nullptr;
}

}  // namespace defcv
