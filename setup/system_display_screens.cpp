// The system editor's screens of displays: the host's internal information,
// the defaults that new user records get, and the colours of the host's
// status display, drawn in those colours.
#include <array>
#include <string>
#include <vector>

#include "setup/settings_screen.h"
#include "setup/system_screens.h"

namespace setup {

namespace {

using store::SystemImage;
using store::SystemSwitch;
namespace sw = store::system_switch;

// Builds an ON/OFF line whose text is read from the switch at each drawing, so it follows the
// record without a copy to keep in step. The closures hold a reference to the record and the bare
// label pointer, so both must outlive the setting; the callers here pass string literals. "ON "
// has a trailing space to be as wide as "OFF".
Setting on_off_setting(SystemImage& system, const char* label, SystemSwitch which) {
  return {
      [&system, label, which] { return label + std::string(which.get(system) ? "ON " : "OFF"); },
      [&system, which](int) { which.set(system, !which.get(system)); }};
}

// A value shown by its name, cycled through the names when chosen; a value
// outside them shows nothing and comes back into range on the next choice.
template <std::size_t N>
Setting cycle_setting(std::uint8_t& value, const char* label,
                      const std::array<const char*, N>& names) {
  // With three names the value goes 0, 1, 2 and back to 0; a stored 7 shows the label alone and
  // becomes (7 + 1) % 3 = 2. The sum is made in a type wider than the byte, so 255 counts on to
  // 256 before the remainder is taken. The names are copied into the closure, which lets callers
  // pass a temporary array.
  return {[&value, label, names] { return std::string(label) + (value < N ? names[value] : ""); },
          [&value](int) { value = static_cast<std::uint8_t>((value + 1) % N); }};
}

// The first text belongs to the set switch and the second to the clear one. Several switches are
// set to turn something off, so for those the negative wording has to come first.
Setting flip_setting(SystemImage& system, const char* label, SystemSwitch which,
                     const char* set_text, const char* clear_text) {
  return {[&system, label, which, set_text, clear_text] {
            return std::string(label) + (which.get(system) ? set_text : clear_text);
          },
          [&system, which](int) { which.set(system, !which.get(system)); }};
}

// The colour menu: the seven colours of the PC-9801 text screen, each drawn
// in itself.
constexpr std::array<const char*, 7> colour_names = {"  青  ", "  緑  ", " 水色 ", "  赤  ",
                                                     "  紫  ", " 黄色 ", "  白  "};

void choose_colour(toolkit::Toolkit& toolkit, std::uint16_t& colour) {
  std::vector<std::string> items(colour_names.begin(), colour_names.end());
  ChoiceOptions options{.title = "色"};
  // The item number is stored as the colour itself, so the order of colour_names fixes the stored
  // values: "赤" is the fourth item, is drawn in colour 4 and stores 4. Names put in another order
  // would change what a saved number shows.
  for (std::uint16_t c = 1; c <= colour_names.size(); ++c) options.colours.push_back(c);
  const int chosen = choose(toolkit, 12, 6, items, options);
  // A cancelled menu gives -1, which must not reach the unsigned colour.
  if (chosen != -1) colour = static_cast<std::uint16_t>(chosen);
}

}  // namespace

// The lines work directly on the record's switches, so a change holds as soon as it is made and
// leaving this screen undoes nothing. Writing to disk is left to SystemEditor::run.
void run_internal_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  SettingsScreen screen(toolkit, "内部情報", system_screen_x, system_screen_y);
  screen.add_setting(on_off_setting(system, "残りメモリ表示 : ", sw::flag(&SystemImage::coreleft)));
  screen.add_setting(on_off_setting(system, "時計表示       : ", sw::flag(&SystemImage::clock)));
  screen.add_setting(
      on_off_setting(system, "ループ回数表示 : ", sw::flag(&SystemImage::loopcount)));
  screen.run();
}

void run_user_defaults_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  SettingsScreen screen(toolkit, "ＩＤデータデフォルト", system_screen_x, system_screen_y);
  screen.add_setting(cycle_setting(system.newsmode, "ニュース                     : ",
                                   std::array<const char*, 2>{"時間連続", "関連連続"}));
  screen.add_setting(cycle_setting(
      system.filenewstime, "新着ファイル一覧ポインタ更新 : ",
      std::array<const char*, 3>{"ログアウト時自動更新      ", "新着ファイル一覧後自動更新",
                                 "新着ファイル一覧後手動更新"}));
  // The stored value is the position in this list, 0 to 3, so a new choice belongs at the end if
  // saved records are to keep their meaning. The texts are padded to equal width.
  screen.add_setting(cycle_setting(
      system.filenewsbat, "新着ファイル一覧バッチ登録   : ",
      std::array<const char*, 4>{"バッチ登録を行わない          ", "各ボードの各ファイルを手動登録",
                                 "各ボードの全ファイルを手動登録",
                                 "全ボードの全ファイルを自動登録"}));
  // In these six rows a set switch hides and a clear one shows, which is why one pair of texts
  // serves them all in the loop below.
  const std::pair<const char*, SystemSwitch> shown_switches[] = {
      {"メッセージスキップボード     : ", sw::sw_mbskip},
      {"メッセージツリーで下階層     : ", sw::sw_mblistoff},
      {"N NA でボードタイトル        : ", sw::sw_mbntitleoff},
      {"ファイルスキップボード       : ", sw::sw_fbskip},
      {"ファイルツリーで下階層       : ", sw::sw_fblistoff},
      {"NF でボードタイトル          : ", sw::sw_fbntitleoff},
  };
  for (const auto& [label, which] : shown_switches)
    screen.add_setting(flip_setting(system, label, which, "表示しない", "表示する  "));
  screen.add_setting(flip_setting(system, "エスケープシーケンス         : ",
                                  sw::flag(&SystemImage::sw_esc), "使用しない", "使用する  "));
  // The bell runs the other way from the escape sequence line above: set means that it rings.
  // Moving it into a shared table would need its own texts.
  screen.add_setting(flip_setting(system, "ベル                         : ",
                                  sw::flag(&SystemImage::sw_bell), "鳴らす    ", "鳴らさない"));
  screen.add_setting(flip_setting(system, "アクセスログ表示終了位置     : ",
                                  sw::flag(&SystemImage::sw_aclog), "自分まで", "最後まで"));
  screen.add_setting(
      flip_setting(system, "ゲストへのシークレット       : ", sw::sw_guestsecret, "あり", "なし"));
  screen.run();
}

void run_colour_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  SettingsScreen screen(toolkit, "画面", system_screen_x, system_screen_y);
  const std::pair<const char*, std::uint16_t SystemImage::*> elements[] = {
      {"ＫＺ", &SystemImage::cl_kz},        {"ver", &SystemImage::cl_ver},
      {"copyright", &SystemImage::cl_copy}, {"ネット名", &SystemImage::cl_netname},
      {"--------", &SystemImage::cl_line},  {"未使用", &SystemImage::cl_notuse},
      {"休止中", &SystemImage::cl_rest},    {"接続待ち", &SystemImage::cl_wait},
      {"接続中", &SystemImage::cl_connect},
  };
  for (const auto& [name, field] : elements) {
    // The reference names the field inside the record, not the loop variable, so the closures that
    // capture it stay valid after this pass of the loop.
    std::uint16_t& colour = system.*field;
    // The third function gives the colour the line is drawn in. It reads the field afresh, so a
    // newly chosen colour is the one used at the next drawing.
    screen.add_setting({[name] { return std::string(name); },
                        [&toolkit, &colour](int) { choose_colour(toolkit, colour); },
                        [&colour] { return colour; }});
  }
  screen.run();
}

}  // namespace setup
