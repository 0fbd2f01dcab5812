// The attribute screens as tables of items: each item has the line it shows,
// the form the top tree shows instead when the save step forces that setting
// ("設定不要", and choosing it does nothing), the action of choosing it, and
// whether only boards (not trees) have it. Items 1 to 10 are the same for both
// kinds; the rest are the kind's own.
#include "setup/board_attribute_screen.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "setup/board_jump_screens.h"
#include "setup/board_tree_editor.h"
#include "setup/setup_menu.h"
#include "store/format.h"
#include "store/level_names.h"
#include "store/sjis.h"
#include "toolkit/drive_chooser.h"
#include "toolkit/message_window.h"
#include "toolkit/text_field.h"

namespace setup {

namespace {

class AttributeScreen;

struct AttributeItem {
  std::string (*line)(AttributeScreen&);
  const char* top_line;  // shown for the top tree, which cannot change it; nullptr: editable
  void (*choose)(AttributeScreen&, int item);
  bool boards_only;
};

// Fields, menus and the drive chooser open on the line below the item's.
constexpr int kFieldColumn = 31;
int field_row(int item) {
  return item + 6;
}

class AttributeScreen : public SetupMenu {
 public:
  AttributeScreen(BoardTreeEditor& editor, int number)
      : SetupMenu(editor.context().toolkit),
        editor_(editor),
        model_(editor.model()),
        number_(number),
        items_(items_of(model_.kind())) {
    set_position(10, 5);
  }

  void run();

  BoardTreeEditor& editor() { return editor_; }
  BoardTreeModel& model() { return model_; }
  int number() const { return number_; }
  void set_number(int number) { number_ = number; }
  store::BoardRecord& record() { return model_.record(number_); }
  store::MessageBoardRecord& message() { return model_.message(number_); }
  store::FileBoardRecord& file() { return model_.file(number_); }

 private:
  static const std::vector<AttributeItem>& items_of(store::BoardKind kind);
  std::vector<const AttributeItem*> shown_items();
  void build();

  BoardTreeEditor& editor_;
  BoardTreeModel& model_;
  int number_;
  const std::vector<AttributeItem>& items_;
};

std::vector<const AttributeItem*> AttributeScreen::shown_items() {
  std::vector<const AttributeItem*> shown;
  for (const AttributeItem& item : items_)
    if (!item.boards_only || !record().is_tree) shown.push_back(&item);
  return shown;
}

void AttributeScreen::build() {
  set_title(model_.attribute_title(number_));
  for (const AttributeItem* item : shown_items())
    add_line(number_ == 0 && item->top_line != nullptr ? std::string(item->top_line)
                                                       : item->line(*this));
}

void AttributeScreen::run() {
  build();
  for (;;) {
    const int chosen = run_for_item_number();
    if (chosen == -1) break;
    const std::vector<const AttributeItem*> before = shown_items();
    const AttributeItem& item = *before[static_cast<std::size_t>(chosen - 1)];
    if (number_ != 0 || item.top_line == nullptr) item.choose(*this, chosen);
    // Another number of lines: the window is drawn anew at its new size.
    if (shown_items().size() != before.size()) close();
    clear_lines();
    build();
    restore_position();
  }
  close();
}

// ---- Values and actions shared by the items ----

const char* on_off(std::uint8_t flag) {
  return flag ? "ＯＮ" : "ＯＦＦ";
}

void flip(std::uint8_t& flag) {
  flag = flag ? 0 : 1;
}

void message_until_key(toolkit::Toolkit& toolkit, std::string_view text) {
  toolkit::MessageWindow window(toolkit);
  window.add_line(text);
  window.show_and_wait();
}

// The text entered in a titled field preset with `initial`; nothing when the
// field was cancelled or left empty.
std::optional<std::string> enter(AttributeScreen& s, int item, int columns, std::string_view title,
                                 std::string_view initial) {
  toolkit::TextField field(s.toolkit(), columns, title);
  field.set_position(kFieldColumn, field_row(item));
  if (field.edit_text(initial) != 1 || field.text().empty()) return std::nullopt;
  return field.text();
}

// The level menu: the names of levels 1 to 7, the cursor on the current one.
void choose_level(AttributeScreen& s, int item, std::int16_t& level) {
  std::vector<std::string> names;
  for (int n = 1; n <= store::kHighestLevel; ++n) names.emplace_back(store::level_name(n));
  ChoiceOptions options;
  options.current_item = std::clamp<int>(level, 1, store::kHighestLevel);
  const int chosen = choose(s.toolkit(), kFieldColumn, field_row(item), names, options);
  if (chosen != -1) level = static_cast<std::int16_t>(chosen);
}

// ---- Items 1 to 10 ----

const AttributeItem kNumber = {
    [](AttributeScreen& s) { return store::format("ボード番号         : %d", s.number()); },
    nullptr,
    [](AttributeScreen& s, int) { s.set_number(s.editor().renumber(s.number())); },
    false,
};

const AttributeItem kKind = {
    [](AttributeScreen& s) {
      return store::format("属性               : %s", s.record().is_tree ? "ツリー" : "ボード");
    },
    "属性               : 設定不要",
    [](AttributeScreen& s, int) {
      if (s.model().has_children(s.number())) {
        message_until_key(s.toolkit(), "子階層が空で無いのでツリーからボードに変更できません");
        return;
      }
      flip(s.record().is_tree);
    },
    false,
};

const AttributeItem kInUse = {
    [](AttributeScreen& s) {
      return store::format("使用状況           : %s",
                           s.record().in_use ? "使用する  " : "使用しない");
    },
    "使用状況           : 設定不要",
    [](AttributeScreen& s, int) { flip(s.record().in_use); },
    false,
};

const AttributeItem kLabel = {
    [](AttributeScreen& s) {
      return store::format("ラベル             : %s",
                           store::drawable(s.record().label.view()).c_str());
    },
    nullptr,
    [](AttributeScreen& s, int item) {
      const std::optional<std::string> entry = enter(
          s, item, static_cast<int>(store::BoardLabel::width), "ﾗﾍﾞﾙ", s.record().label.view());
      if (!entry) return;
      if (!is_valid_label(*entry)) {
        message_until_key(s.toolkit(), "ラベルに使用できない文字が含まれています");
        return;
      }
      s.record().label.assign(*entry);
    },
    false,
};

const AttributeItem kName = {
    [](AttributeScreen& s) {
      return store::format("ボード名           : %-32s",
                           store::drawable(s.record().name.view()).c_str());
    },
    nullptr,
    [](AttributeScreen& s, int item) {
      const std::optional<std::string> entry = enter(
          s, item, static_cast<int>(store::kBoardNameWidth), "ボード名", s.record().name.view());
      if (entry) s.record().set_name_with_full_capacity(*entry);
    },
    false,
};

const AttributeItem kDrive = {
    [](AttributeScreen& s) { return store::format("使用ドライブ       : %c", s.record().drive); },
    nullptr,
    [](AttributeScreen& s, int item) {
      toolkit::DriveChooser chooser(s.toolkit());
      chooser.set_position(kFieldColumn, field_row(item));
      const int drive = chooser.choose();
      if (drive != toolkit::DriveChooser::none) s.record().drive = static_cast<std::uint8_t>(drive);
    },
    false,
};

const AttributeItem kReadLevel = {
    [](AttributeScreen& s) {
      return store::format("読レベル           : %s", store::level_name(s.record().read_level));
    },
    "読レベル           : 設定不要",
    [](AttributeScreen& s, int item) { choose_level(s, item, s.record().read_level); },
    false,
};

const AttributeItem kWriteLevel = {
    [](AttributeScreen& s) {
      return store::format("書レベル           : %s", store::level_name(s.record().write_level));
    },
    "書レベル           : 設定不要",
    [](AttributeScreen& s, int item) { choose_level(s, item, s.record().write_level); },
    false,
};

const AttributeItem kDefaultEntry = {
    [](AttributeScreen& s) {
      return store::format("デフォルトエントリ : %s", on_off(s.record().default_entry));
    },
    "デフォルトエントリ : 設定不要",
    [](AttributeScreen& s, int) { flip(s.record().default_entry); },
    false,
};

const AttributeItem kDefaultPatrol = {
    [](AttributeScreen& s) {
      return store::format("デフォルト巡回     : %s", on_off(s.record().default_patrol));
    },
    "デフォルト巡回     : 設定不要",
    [](AttributeScreen& s, int) { flip(s.record().default_patrol); },
    false,
};

// ---- Message boards: items 11 to 15 ----

const AttributeItem kReplies = {
    [](AttributeScreen& s) {
      return store::format("レス               : %s", s.message().res_allowed ? "許可" : "禁止");
    },
    nullptr,
    [](AttributeScreen& s, int) { flip(s.message().res_allowed); },
    true,
};

const AttributeItem kDefaultJump = {
    [](AttributeScreen& s) {
      const int target = s.message().default_jump;
      if (target == 0) return std::string("デフォルトジャンプ : 禁止");
      const std::string label = store::is_board_number(target)
                                    ? store::drawable(s.model().record(target).label.view())
                                    : std::string();
      return store::format("デフォルトジャンプ : %s(%d)", label.c_str(), target);
    },
    nullptr,
    [](AttributeScreen& s, int) { choose_default_jump(s.toolkit(), s.model(), s.number()); },
    true,
};

const AttributeItem kOneLine = {
    [](AttributeScreen& s) {
      return store::format("一行ボード         : %s", on_off(s.message().one_line));
    },
    nullptr,
    [](AttributeScreen& s, int) { flip(s.message().one_line); },
    true,
};

const AttributeItem kForcedPatrol = {
    [](AttributeScreen& s) {
      return store::format("強制巡回           : %s", on_off(s.message().forced_patrol));
    },
    nullptr,
    [](AttributeScreen& s, int) { flip(s.message().forced_patrol); },
    true,
};

const AttributeItem kJumpReplies = {
    [](AttributeScreen&) { return std::string("ジャンプ許可／禁止 "); },
    nullptr,
    [](AttributeScreen& s, int) { edit_jump_replies(s.toolkit(), s.model(), s.number()); },
    true,
};

// ---- File boards: items 11 and 12 ----

const AttributeItem kDownloadLevel = {
    [](AttributeScreen& s) {
      return store::format("ダウンレベル       : %s", store::level_name(s.file().download_level));
    },
    "ダウンレベル       : 設定不要",
    [](AttributeScreen& s, int item) { choose_level(s, item, s.file().download_level); },
    false,
};

const AttributeItem kUploadConfirm = {
    [](AttributeScreen& s) {
      return store::format("アップファイル確認 : %s", on_off(s.file().upload_confirm));
    },
    nullptr,
    [](AttributeScreen& s, int) { flip(s.file().upload_confirm); },
    true,
};

const std::vector<AttributeItem>& AttributeScreen::items_of(store::BoardKind kind) {
  static const std::vector<AttributeItem> message_items = {
      kNumber,  kKind,        kInUse,      kLabel,        kName,
      kDrive,   kReadLevel,   kWriteLevel, kDefaultEntry, kDefaultPatrol,
      kReplies, kDefaultJump, kOneLine,    kForcedPatrol, kJumpReplies,
  };
  static const std::vector<AttributeItem> file_items = {
      kNumber,    kKind,       kInUse,        kLabel,         kName,          kDrive,
      kReadLevel, kWriteLevel, kDefaultEntry, kDefaultPatrol, kDownloadLevel, kUploadConfirm,
  };
  return kind == store::BoardKind::message ? message_items : file_items;
}

}  // namespace

bool is_valid_label(std::string_view label) {
  static constexpr std::string_view marks = "!#$%&'()-@^_{}~`";
  if (label.empty() || label.size() > store::BoardLabel::width) return false;
  return std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           marks.find(c) != std::string_view::npos;
  });
}

void open_attribute_screen(BoardTreeEditor& editor, int number) {
  if (!store::is_board_number(number)) return;
  AttributeScreen screen(editor, number);
  screen.run();
}

}  // namespace setup
