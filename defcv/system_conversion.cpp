#include "defcv/system_conversion.h"

#include <array>
#include <memory>

#include "defcv/change_list.h"
#include "defcv/definition_reader.h"
#include "defcv/system_keywords.h"
#include "platform/ascii.h"
#include "platform/home.h"
#include "store/format.h"
#include "store/level_names.h"
#include "store/sjis.h"

namespace defcv {

namespace {

namespace sw = store::system_switch;
using store::SystemRecord;

// The one-byte settings convert to bool on the way in, so a stored byte of 2 is written as "on"
// just like 1. The words are the two that parse_switch accepts.
const char* on_off(bool on) {
  return on ? "on" : "off";
}
// For settings reached through a SystemSwitch object instead of a member. The keyword table writes
// through the same objects, so both directions address the same place in the record.
const char* on_off(const SystemRecord& s, const store::SystemSwitch& setting) {
  return on_off(setting.get(s));
}
// A template because the width W is part of the field's type. Callers pass c_str() of the returned
// temporary to format, which is valid because the temporary lives until the end of that full
// expression.
template <std::size_t W>
std::string quoted(const store::FixedText<W>& field) {
  return definition_value(field.view());
}

std::string header_piece() {
  return ";=====================================================================\n"
         ";\n"
         ";\tＫＺシステムデータ\n"
         ";\n"
         ";=====================================================================\n";
}

// The keys must match the names in the keyword table, or the written file could not be read back.
// The second password goes out in readable form, which is why binary_to_text asks for owner-only
// access.
std::string identity_piece(const SystemRecord& s) {
  return store::format(
      "\n"
      ";\n"
      ";\tネット名／ＩＤ／パスワード\n"
      ";\n"
      "NETNAME\t\t%s\t; ネット名\n"
      "ID_SYSOP\t%s\t\t\t; シスオペＩＤ\n"
      "ID_GUEST\t%s\t\t\t; ゲストＩＤ\n"
      "ID_HEADER\t%s\t\t\t; ＩＤヘッダ\n"
      "SECOND_PASS\t%s\t\t; 第２パスワード\n",
      quoted(s.netname).c_str(), quoted(s.id_sysop).c_str(), quoted(s.id_guest).c_str(),
      quoted(s.id_header).c_str(), quoted(s.second_pass).c_str());
}

// The directories are written as the record holds them. Read back, each loses one closing
// backslash in parse_directory, so a stored value with such an ending returns one byte shorter.
std::string directory_piece(const SystemRecord& s) {
  return store::format(
      "\n"
      ";\n"
      ";\tディレクトリ\n"
      ";\n"
      "DIR_HELP\t%s\t\t; 外部ヘルプディレクトリ\n"
      "DIR_PROF\t%s\t\t; プロフィールディレクトリ\n"
      "DIR_TEXT\t%s\t\t; テキストディレクトリ\n"
      "DIR_MAIL\t%s\t\t; メールディレクトリ\n"
      "DIR_BINT\t%s\t\t; バイナリテンポラリディレクトリ\n"
      "DIR_PDAT\t%s\t\t; 個人データディレクトリ\n",
      quoted(s.dir_help).c_str(), quoted(s.dir_prof).c_str(), quoted(s.dir_text).c_str(),
      quoted(s.dir_mail).c_str(), quoted(s.dir_bint).c_str(), quoted(s.dir_pdat).c_str());
}

// The number in the key is the array index, counted from 0, and build_table generates the same
// names from the same kMemoCount.
std::string memo_piece(const SystemRecord& s) {
  std::string text =
      "\n"
      ";\n"
      ";\tシスオペメモ\n"
      ";\n";
  // The value is padded to 36 bytes after quoting, so the quotes count towards the width and the
  // comments of shorter memos stay in one column.
  for (int k = 0; k < store::kMemoCount; ++k)
    text += store::format("SYSOPMEMO%d\t%-36s\t; シスオペメモ(%d)\n", k,
                          quoted(s.sysopmemo[k]).c_str(), k);
  return text;
}

// Writes two runs of keys with one entry per level, first the N_ values and then the T_ values.
// The level is both the array index and the key's last part, so n_cntime[3] appears as N_CNTIME3.
std::string connect_time_piece(const SystemRecord& s) {
  std::string text =
      ";\n"
      ";\t接続可能時間（分）\n"
      ";\t  0 で制限無し\n"
      ";\n";
  for (int level = 0; level < store::kLevelCount; ++level)
    text += store::format("N_CNTIME%d\t%d\t\t; %s\n", level, s.n_cntime[level],
                          store::level_name(level));
  text +=
      ";\n"
      ";\t規制時間中接続可能時間（分）\n"
      ";\t  0 で制限無し\n"
      ";\n";
  for (int level = 0; level < store::kLevelCount; ++level)
    text += store::format("T_CNTIME%d\t%d\t\t; %s\n", level, s.t_cntime[level],
                          store::level_name(level));
  return text;
}

// The mask is written as 24 characters with hour 0 on the left, the reverse of how a binary number
// is usually read. Bits 0 and 23 set, 0x800001, give a 1, then 22 zeros, then a 1. Bits above 23
// are not written.
std::string timetable_piece(const SystemRecord& s) {
  std::string text =
      "\n"
      ";\n"
      ";\t規制時間\n"
      ";\t  0:通常時間  1:規制時間\n"
      ";\n"
      ";\t\t0         1         2\n"
      ";\t\t012345678901234567890123 ← ここが時間帯を表しています\n"
      ";\t\t------------------------\n"
      "T_TIME\t\t";
  for (int hour = 0; hour < 24; ++hour) text += (s.t_time >> hour) & 1 ? '1' : '0';
  return text + "\n";
}

std::string no_input_piece(const SystemRecord& s) {
  return store::format(
      "\n"
      ";\n"
      ";\t無入力時処理\n"
      ";\n"
      "NOINPUT\t\t%d\t\t; 無入力回線切断時間\n"
      "HOSTNOINPUT\t%s\t\t; ホスト切断\n"
      "DIRECTNOINPUT\t%s\t\t; ダイレクト接続切断\n"
      "CHATNOINPUT\t%s\t\t; チャット切断\n",
      s.noinput, on_off(s.hostnoinput), on_off(s.directnoinput), on_off(s.chatnoinput));
}

// Numeric settings are written as plain decimals, and the choices listed under them are comment
// lines that the reader does not need. GUESTESC goes through its switch object because it is not
// read as a member here.
std::string guest_piece(const SystemRecord& s) {
  return store::format(
      "\n"
      ";\n"
      ";\tゲスト・サインアップ\n"
      ";\n"
      "GUEST_POINTER\t%d\t\t; ゲストアクセスポインタ位置\n"
      "\t\t\t\t;\t-1      :先頭\n"
      "\t\t\t\t;\t 0      :末尾\n"
      "\t\t\t\t;\tそれ以外:ポインタを戻す日数\n"
      "SIGNUPLEVEL\t%d\t\t; サインアップ直後のレベル\n"
      "\t\t\t\t;\t1:ゲスト\n"
      "\t\t\t\t;\t2:新入会員\n"
      "\t\t\t\t;\t3:一般会員\n"
      "\t\t\t\t;\t4:特別会員\n"
      "\t\t\t\t;\t5:シグオペ\n"
      "\t\t\t\t;\t6:サブオペ\n"
      "\t\t\t\t;\t7:シスオペ\n"
      "GUESTESC\t%s\t\t; ゲストアクセスでのＥＳＣを使用しない\n"
      "\t\t\t\t;\tOFF:ＩＤデータデフォルトに従う\n"
      "\t\t\t\t;\tON :使用しない\n",
      s.guest_pointer, s.signuplevel, on_off(s, sw::guestesc));
}

// Some of these logs are byte members and others are switch objects, hence the two forms of
// on_off. The arguments must stay in the order of the format lines, since swapping two of them
// would still compile.
std::string log_piece(const SystemRecord& s) {
  return store::format(
      "\n"
      ";\n"
      ";\tログ\n"
      ";\n"
      "SYSTEMLOG\t%s\t\t; システムログ\n"
      "ACSYSLOG\t%s\t\t; システムアクセスログ\n"
      "FILELOG\t\t%s\t\t; ファイルログ\n"
      "SIGNUPLOG\t%s\t\t; サインアップログ\n"
      "CHANGEDATALOG\t%s\t\t; データ変更ログ\n"
      "IDERRORLOG\t%s\t\t; ＩＤエラーログ\n"
      "ABORTLOG\t%s\t\t; 強制切断ログ\n"
      "DEBUGLOG\t%s\t\t; デバッグログ\n",
      on_off(s.systemlog), on_off(s.acsyslog), on_off(s.filelog), on_off(s, sw::signuplog),
      on_off(s, sw::changedatalog), on_off(s.iderrorlog), on_off(s.abortlog), on_off(s.debuglog));
}

// Ends without a line end: the next piece starts with one.
std::string operation_piece(const SystemRecord& s) {
  // Undoes the plus-one storage of the hour: 0 becomes -1 for none, 1 becomes hour 0 and 24
  // becomes hour 23. The AUTOMAILOPT entry of the keyword table is the inverse, so both must
  // change together.
  int mail_hour = s.automailopt == 0 ? -1 : s.automailopt - 1;
  return store::format(
      "\n"
      ";\n"
      ";\t動作設定\n"
      ";\n"
      "ACLOG_LINE\t%d\t\t; アクセスログ有功行数\n"
      "SCALLLOG_LINE\t%d\t\t; シスオペコールログ有功行数\n"
      "IDSHORT\t\t%s\t\t; 短縮ＩＤ\n"
      "RESTOBASE\t%s\t\t; レス元が無い時ベースにする\n"
      "ONLINESIGNUP\t%s\t\t; オンラインサインアップ\n"
      "SIGNUPCHECK\t%s\t\t; サインアップ後データ確認\n"
      "SIGNUPWRITE\t%d\t\t; データ確認自動書込 (0:書き込まない)\n"
      "MLINKUP\t\t%s\t\t; Mlink によるアップロード\n"
      "USERADDDISP\t%s\t\t; 新規ＩＤをシスオペに伝える\n"
      "EXTHELP\t\t%s\t\t; 外部ヘルプを使用する\n"
      "AUTOMAILOPT\t%d\t\t; 自動メール最適化 (-1:なし 0～23:最適化実行時刻)",
      s.aclog_line, s.scalllog_line, on_off(s.idshort), on_off(s.restobase),
      on_off(s, sw::onlinesignup), on_off(s, sw::signupcheck), s.signupwrite,
      on_off(s, sw::mlinkup), on_off(s, sw::useradddisp), on_off(s, sw::exthelp), mail_hour);
}

std::string internal_piece(const SystemRecord& s) {
  return store::format(
      "\n"
      ";\n"
      ";\t内部情報\n"
      ";\n"
      "CORELEFT\t%s\t\t; 残りメモリ表示\n"
      "CLOCK\t\t%s\t\t; 時計表示\n"
      "LOOPCOUNT\t%s\t\t; ループ回数表示\n",
      on_off(s.coreleft), on_off(s.clock), on_off(s.loopcount));
}

// The first three values are numbers that select a form, and the others are on/off. For several
// switches "on" means that something is hidden or not used, so the value is written as stored and
// the comment below it tells the sense.
std::string user_default_piece(const SystemRecord& s) {
  return store::format(
      "\n"
      ";\n"
      ";\tＩＤデータデフォルト\n"
      ";\n"
      "NEWSMODE\t%d\t\t; ニュース表示形式\n"
      "\t\t\t\t;\t0:時間連続\n"
      "\t\t\t\t;\t1:関連連続\n"
      "FILENEWSTIME\t%d\t\t; 新着ファイル一覧ポインタ更新\n"
      "\t\t\t\t;\t0:ログアウト時自動更新\n"
      "\t\t\t\t;\t1:新着ファイル一覧後自動更新\n"
      "\t\t\t\t;\t2:新着ファイル一覧後手動更新\n"
      "FILENEWSBAT\t%d\t\t; 新着ファイル一覧ポインタ登録\n"
      "\t\t\t\t;\t0:バッチ登録を行わない\n"
      "\t\t\t\t;\t1:各ボードの各ファイルを手動登録\n"
      "\t\t\t\t;\t2:各ボードの全ファイルを手動登録\n"
      "\t\t\t\t;\t3:全ボードの全ファイルを自動登録\n"
      "SW_MBSKIP\t%s\t\t; メッセージスキップボード非表示\n"
      "\t\t\t\t;\t(off:表示  on:非表示)\n"
      "SW_MBLISTOFF\t%s\t\t; メッセージツリーで下階層非表示\n"
      "\t\t\t\t;\t(off:表示  on:非表示)\n"
      "SW_MBNTITLEOFF\t%s\t\t; N NA でボードタイトル非表示\n"
      "\t\t\t\t;\t(off:表示  on:非表示)\n"
      "SW_FBSKIP\t%s\t\t; ファイルスキップボード非表示\n"
      "\t\t\t\t;\t(off:表示  on:非表示)\n"
      "SW_FBLISTOFF\t%s\t\t; ファイルツリーで下階層非表示\n"
      "\t\t\t\t;\t(off:表示  on:非表示)\n"
      "SW_FBNTITLEOFF\t%s\t\t; NF でボードタイトル非表示\n"
      "\t\t\t\t;\t(off:表示  on:非表示)\n"
      "SW_ESC\t\t%s\t\t; エスケープシーケンス禁止\n"
      "\t\t\t\t;\t(off:使用する  on:使用しない)\n"
      "SW_BELL\t\t%s\t\t; ベルを鳴らす\n"
      "\t\t\t\t;\t(off:鳴らさない  on:鳴らす)\n"
      "SW_ACLOG\t%s\t\t; アクセスログを自分まで\n"
      "\t\t\t\t;\t(off:最後まで  on:自分まで)\n"
      "SW_GUESTSECRET\t%s\t\t; ゲストへのシークレット\n",
      s.newsmode, s.filenewstime, s.filenewsbat, on_off(s, sw::sw_mbskip),
      on_off(s, sw::sw_mblistoff), on_off(s, sw::sw_mbntitleoff), on_off(s, sw::sw_fbskip),
      on_off(s, sw::sw_fblistoff), on_off(s, sw::sw_fbntitleoff), on_off(s.sw_esc),
      on_off(s.sw_bell), on_off(s.sw_aclog), on_off(s, sw::sw_guestsecret));
}

// Colours are written in hexadecimal with at least two digits: 7 becomes 0x07, while a value above
// 0xff takes more digits instead of being cut. The keyword table reads them with parse_hex, which
// accepts the 0x.
std::string colour_piece(const SystemRecord& s) {
  return store::format(
      "\n"
      ";\n"
      ";\t画面\n"
      ";\n"
      ";\t       PC9801    DOS/V\n"
      ";\t0x00 : 黒        黒\n"
      ";\t0x01 : 青        青\n"
      ";\t0x02 : 緑        緑\n"
      ";\t0x03 : 水色      水色\n"
      ";\t0x04 : 赤        赤\n"
      ";\t0x05 : 紫        紫\n"
      ";\t0x06 : 黄色      茶色\n"
      ";\t0x07 : 白        明るい灰色\n"
      ";\t0x08 : ----      暗い灰色\n"
      ";\t0x09 : ----      明るい青\n"
      ";\t0x0a : ----      明るい緑\n"
      ";\t0x0b : ----      明るい水色\n"
      ";\t0x0c : ----      明るい赤\n"
      ";\t0x0d : ----      明るい紫\n"
      ";\t0x0e : ----      黄色\n"
      ";\t0x0f : ----      白\n"
      ";\n"
      "CL_KZ\t\t0x%02x\t\t; ＫＺ\n"
      "CL_VER\t\t0x%02x\t\t; ver\n"
      "CL_COPY\t\t0x%02x\t\t; copyright\n"
      "CL_NETNAME\t0x%02x\t\t; ネット名\n"
      "CL_LINE\t\t0x%02x\t\t; --------\n"
      "CL_NOTUSE\t0x%02x\t\t; 未使用\n"
      "CL_REST\t\t0x%02x\t\t; 休止中\n"
      "CL_WAIT\t\t0x%02x\t\t; 接続待ち\n"
      "CL_CONNECT\t0x%02x\t\t; 接続中\n",
      s.cl_kz, s.cl_ver, s.cl_copy, s.cl_netname, s.cl_line, s.cl_notuse, s.cl_rest, s.cl_wait,
      s.cl_connect);
}

// -n: the keys whose values KZ.BIN would change.
int list_changes(Converter& converter, const SystemRecord& system) {
  ChangeList changes(converter);
  auto old = std::make_unique<SystemRecord>();
  converter.check_input(old->file_path(), store::kSystemFileName);
  if (old->load() != 0) {
    changes.note(store::kSystemFileName, "new file");
    return changes.finish();
  }
  auto old_values = definition_values(system_definition_text(*old), true);
  auto new_values = definition_values(system_definition_text(system), true);
  for (std::size_t i = 0; i < new_values.size() && i < old_values.size(); ++i) {
    std::string field;
    for (char c : new_values[i].first) field += platform::ascii_lower(c);
    changes.compare("system", field, old_values[i].second, new_values[i].second);
  }
  std::array<std::uint8_t, store::kSystemRecordSize> old_image{}, new_image{};
  store::encode_record(static_cast<const store::SystemImage&>(*old), old_image);
  store::SystemImage saved = system;  // as saving sets its format words
  saved.format_word1 = store::kSystemFormatWord1;
  saved.format_word2 = store::kSystemFormatWord2;
  store::encode_record(saved, new_image);
  if (changes.changes() == 0 && old_image != new_image)
    changes.note("system", "bytes outside the fields");
  return changes.finish();
}

int text_to_binary(Converter& converter) {
  SystemRecord& system = converter.system();
  const std::string& definition = converter.definition_name();
  if (!converter.options().check_only)
    converter.check_date(system.file_path(), store::kSystemFileName, definition, definition);
  converter.print_banner();
  DefinitionReader& reader = converter.begin_text_to_binary();
  converter.print("Converting 'KZ.DEF' to 'KZ.BIN'\n");
  do {
    reader.read_keyword_line();
    if (reader.key().empty()) continue;
    const SystemKeyword* keyword = find_system_keyword(reader.key());
    if (!keyword) {
      reader.error(store::format("Undefined command '%s'", std::string(reader.key()).c_str()));
    } else if (!keyword->store) {
      // END: stop here and write nothing, so a check finds nothing to change.
      if (reader.error_count() != 0) return kExitFatal;
      return converter.options().check_only ? ChangeList(converter).finish() : kExitNormal;
    } else {
      keyword->store(reader, system);
    }
  } while (!reader.at_end());
  if (!converter.finish_text_to_binary()) return kExitFatal;
  if (converter.options().check_only) return list_changes(converter, system);
  if (system.save() != 0) converter.fatal_unwritable(store::kSystemFileName);
  // Only after the writing, so that it is never printed for a file not written.
  converter.print("Complete convert\n");
  return kExitNormal;
}

int binary_to_text(Converter& converter) {
  SystemRecord& system = converter.system();
  const std::string& definition = converter.definition_name();
  converter.check_date(definition, definition, system.file_path(), store::kSystemFileName);
  converter.print_banner();
  converter.check_input(system.file_path(), store::kSystemFileName);
  if (system.load() != 0) converter.fatal_unreadable(store::kSystemFileName);
  auto writer = converter.begin_binary_to_text(platform::Access::owner_only);
  converter.print("Converting 'KZ.BIN' to 'KZ.DEF'\n");
  system.fill_personal_data_directory();
  writer->write(system_definition_text(system));
  converter.finish_definition(*writer);
  converter.print("\nComplete convert");
  return kExitNormal;
}

}  // namespace

std::string definition_value(std::string_view text, bool always_quoted) {
  bool needs_quotes = always_quoted;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (store::is_lead_byte(static_cast<unsigned char>(c))) {
      if (i + 1 == text.size()) break;
      ++i;
    } else if (c == ' ' || c == '\t' || c == ';') {
      needs_quotes = true;
    }
  }
  // A field cut at its width can end in half a double-byte character. Written
  // last, after any closing quote, that lone first byte takes the separator
  // after it as its pair, and the reader's trimming of the value gives the
  // byte back alone; inside the quotes it would take the closing quote.
  std::string value(text.substr(0, i));
  if (needs_quotes) value = "\"" + value + "\"";
  return value.append(text.substr(i));
}

// The order is that of the finished file, and operation_piece must stay directly before a piece
// that begins with a line end. Both binary_to_text and list_changes use this text, so a field
// added here is exported and compared alike.
std::string system_definition_text(const store::SystemRecord& s) {
  return header_piece() + identity_piece(s) + directory_piece(s) + memo_piece(s) +
         connect_time_piece(s) + timetable_piece(s) + no_input_piece(s) + guest_piece(s) +
         log_piece(s) + operation_piece(s) + internal_piece(s) + user_default_piece(s) +
         colour_piece(s);
}

int run_system_conversion(Converter& converter) {
  // KZ.BIN is read and written in the home directory only: refuse both ways
  // rather than write a fresh one beside the program while the operator's
  // lies in the current directory.
  if (std::optional<std::string> notice = platform::home_elsewhere_notice()) {
    converter.notice(*notice);
    return kExitFatal;
  }
  return converter.options().direction == Direction::to_text ? binary_to_text(converter)
                                                             : text_to_binary(converter);
}

}  // namespace defcv
