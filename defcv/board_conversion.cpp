#include "defcv/board_conversion.h"

namespace defcv {

int run_board_conversion(Converter& converter) {
  converter.fatal("この変換はまだ使えません。異常終了します。");
}

}  // namespace defcv
