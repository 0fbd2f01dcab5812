#include "defcv/channel_conversion.h"

namespace defcv {

int run_channel_conversion(Converter& converter) {
  converter.fatal("この変換はまだ使えません。異常終了します。");
}

}  // namespace defcv
