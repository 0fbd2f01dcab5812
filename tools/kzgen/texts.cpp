/*
 * Supplies the generator's vocabulary: private arrays of string literals, each published as a
 * read-only span that callers index or hand to Random::pick. Random::below scales a draw by the
 * length of the list, so adding, removing or moving an entry changes what an existing seed
 * produces. Full-width characters take two bytes each in Shift-JIS, which is how the limits in the
 * header have to be counted.
 */
#include "tools/kzgen/texts.h"

namespace kzgen::texts {

namespace {

// The longest names have eight full-width characters, 16 bytes, well inside the limit of 26 that
// keeps room for a number.
const char* const kMessageBoardNames[] = {
    "雑談ボード",       "初心者の質問箱",   "プログラミング", "パソコン通信", "ゲームの部屋",
    "音楽の話",         "アニメと漫画",     "鉄道の旅",       "料理のレシピ", "旅行記",
    "シスオペへの連絡", "新着情報",         "ＰＣ－９８０１", "ＭＳ－ＤＯＳ", "通信ソフト",
    "ハードウェア",     "売ります買います", "読書の部屋",     "映画の話",     "スポーツ",
    "車とバイク",       "写真の部屋",       "Ｃ言語",         "アセンブラ",
};

const char* const kFileBoardNames[] = {
    "フリーソフト", "グラフィック",   "音楽データ",   "ドキュメント",
    "ゲーム",       "ユーティリティ", "通信ソフト",   "フォント",
    "ソースコード", "画像データ",     "シェアウェア", "ドライバ",
};

const char* const kTreeNames[] = {
    "趣味のツリー", "コンピュータ", "地域の話題", "サークル",
    "運営",         "技術の話",     "生活と文化", "その他",
};

const char* const kOneLineBoardNames[] = {"一行伝言板", "ひとこと掲示板", "落書き帳"};

const char* const kNetNames[] = {
    "ムーンライトネット", "ＫＺ－ＮＥＴ", "星空ＢＢＳ",
    "港町ネットワーク",   "月見草ネット", "ほたるネット",
};

// make_headers keeps the index of a thread's title and puts "Re:" before it in answers, so a title
// needs three bytes to spare in its field.
const char* const kTitles[] = {
    "はじめまして",
    "質問があります",
    "新しい機種を買いました",
    "今日のできごと",
    "おすすめのソフト",
    "通信速度について",
    "オフ会のお知らせ",
    "ＲＳ－２３２Ｃの配線",
    "フロッピーが読めません",
    "ありがとうございました",
    "日本語入力の設定",
    "メモリの増設",
    "週末の予定",
    "新作の感想",
    "バグを見つけました",
    "ハードディスクの容量",
    "モデムの設定",
    "漢字コードの話",
    "近況報告",
    "お久しぶりです",
};

// Entries carry no line end, since write_body adds CR LF and counts it. "Thanks for the
// information." is 27 bytes and needs 29; with 28 left, drawing it ends the body with 26 blanks
// and CR LF.
const char* const kMessageLines[] = {
    "こんにちは、いつも楽しく読ませていただいています。",
    "先日の件ですが、やっと解決しました。",
    "ＣＯＮＦＩＧ．ＳＹＳの設定を見直してみてください。",
    "９６００ｂｐｓでつなぐと快適ですね。",
    "ＥＭＳを使うとメモリに余裕ができます。",
    "ＡＵＴＯＥＸＥＣ．ＢＡＴに一行追加すれば動きます。",
    "それでは、また書き込みます。",
    "詳しい方がいらっしゃったら教えてください。",
    "私も同じ症状で困っていました。",
    "次のオフ会は駅前の喫茶店でやりましょう。",
    "Thanks for the information.",
    "ダウンロードして試してみました。",
    "漢字ＲＯＭの載っていない機種では表示が崩れます。",
    "ＬＨＡで圧縮してからアップロードしてください。",
    "今夜は回線が混んでいるようです。",
    "なるほど、そういう方法もあるのですね。",
    "ところで、新しいボードはいつできるのでしょうか。",
    "ＡＴコマンドはマニュアルの付録に載っています。",
    "> 前のメッセージからの引用です。",
    "よろしくお願いします。",
};

const char* const kOneLineTexts[] = {
    "こんばんは、今日も暑いですね。",
    "初めて書き込みます。",
    "誰かいますか？",
    "明日は雨らしいです。",
    "新しいソフトをアップしました。",
    "おやすみなさい。",
    "チャットしませんか。",
    "テスト書き込みです。",
    "今日は早めに落ちます。",
    "また来ます。",
};

const char* const kHandles[] = {
    "たろう", "はなこ", "ＭＯＯＮ", "ねこまる", "ぴよ",     "ＺＥＲＯ", "さくら",
    "てつ",   "ＲＥＮ", "みかん",   "よしお",   "ＮＯＶＡ", "かえで",   "ごろう",
};

const char* const kFamilyNames[] = {
    "山田", "鈴木", "佐藤", "田中", "高橋", "伊藤", "渡辺", "中村", "小林", "加藤",
};

// Joined to a family name with one blank: at the limits 8 + 1 + 8 = 17 bytes, within the 34 of the
// name field.
const char* const kGivenNames[] = {
    "太郎", "花子", "一郎", "美香", "健二", "由美", "誠", "直子", "大輔", "恵",
};

// Six characters at most leave two of a DOS name's eight free.
const char* const kFileBases[] = {
    "KZTERM", "FONT", "MAZE", "GAME", "SOUND", "TOOL", "EDIT", "PICT", "MUSIC", "DOC",
};

// LZH is listed three times so that an even draw over the eight entries yields it three times in
// eight.
const char* const kFileExtensions[] = {"LZH", "LZH", "LZH", "ZIP", "TXT", "DOC", "MAG", "EXE"};

const char* const kFileComments[] = {
    "通信ソフトの新版です",
    "１６色の画像データ",
    "迷路ゲーム",
    "ＦＭ音源の曲データ",
    "便利なファイル管理ツール",
    "テキストエディタ",
    "フォントの追加データ",
    "説明書",
    "ＭＳ－ＤＯＳ用の小物集",
    "パズルゲームの面データ",
    "ＭＩＤＩデータ集",
    "バグ修正版です",
};

const char* const kCommentLines[] = {
    "解凍するとＲＥＡＤＭＥ．ＤＯＣができます。",
    "ＰＣ－９８０１シリーズで動作を確認しました。",
    "使用したご感想をお寄せください。",
    "転載は自由です。",
    "前の版からの変更点は添付の文書をご覧ください。",
    "メインメモリが５１２ＫＢ以上必要です。",
};

const char* const kSysopMemos[] = {
    "ボードの整理をすること",
    "新しい会員の確認",
    "ハードディスクのバックアップ",
};

}  // namespace

// The spans take their lengths from the arrays, so a new entry needs no count changed. They are
// constant-initialised and thus ready before any dynamic initialisation runs.
const Pool message_board_names = kMessageBoardNames;
const Pool file_board_names = kFileBoardNames;
const Pool tree_names = kTreeNames;
const Pool one_line_board_names = kOneLineBoardNames;
const Pool net_names = kNetNames;
const Pool titles = kTitles;
const Pool message_lines = kMessageLines;
const Pool one_line_texts = kOneLineTexts;
const Pool handles = kHandles;
const Pool family_names = kFamilyNames;
const Pool given_names = kGivenNames;
const Pool file_bases = kFileBases;
const Pool file_extensions = kFileExtensions;
const Pool file_comments = kFileComments;
const Pool comment_lines = kCommentLines;
const Pool sysop_memos = kSysopMemos;

}  // namespace kzgen::texts
