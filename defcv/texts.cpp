/*
 * Builds the two screen texts that need a ruled line of repeated characters, each as a new string
 * per call. The version appears in both and must be changed in both.
 */
#include "defcv/texts.h"

namespace defcv {

std::string usage_text() {
  // Adjacent literals join before + applies, so each + has the std::string rule on one side.
  return "\n"
         " KZDEFCV [-option...] mode       KZDEFCV.EXE ver1.31.1\n" +
         std::string(78, '-') +
         "\n"
         " option -b(default)･･ *.DEF から *.BIN を作成 (バイナリ化)\n"
         "        -t ･･････････ *.BIN から *.DEF を作成 (テキスト化)\n"
         "        -c ･･････････ ファイル変換時に日時照合を行わない\n"
         "        -u ･･････････ *.DEF を UTF-8 で読み書きする\n"
         "        -n ･･････････ 何も書かずに *.BIN の変わる所を表示 (確認)\n"
         "        -? ･･････････ このメッセージ\n"
         "\n"
         " mode   S ･･･････････ システム        (KZ.DEF      ←→ KZ.BIN)\n"
         "        C ･･･････････ チャンネル      (CHANNEL.DEF ←→ CHANNEL.BIN)\n"
         "        M ･･･････････ メッセージボード(MESS.DEF    ←→ MBOARD.BIN MCHAIN.BIN)\n"
         "        F ･･･････････ ファイルボード  (FILE.DEF    ←→ FBOARD.BIN FCHAIN.BIN)\n"
         "\n";
}

std::string banner_text() {
  return "\n KZDEFCV ver1.31.1\n" + std::string(70, '-') + "\n";
}

}  // namespace defcv
