// Comparing two KZ.BIN images across conversion rounds. A round through
// KZ.DEF may settle a value once more without losing anything meaningful: a
// directory loses one trailing backslash per round (the reader takes one
// off, the writer writes what is stored), a text whose last byte is half a
// double-byte character loses that byte (the writer leaves it out), trailing
// blanks and tabs go (the reader takes them off, also the second byte of a
// pair that is no character, which can stand in a text cut at a NUL); an
// empty personal data directory gets its default before KZ.DEF is written.
// So the images are compared with those endings taken off and an empty
// personal data directory taken as any.
#pragma once

#include <string>

namespace kz_fuzz {

bool same_system_settings(const std::string& first_image, const std::string& second_image);

}  // namespace kz_fuzz
