// A system error's text (strerror). The C library's texts are English on every
// system the command line runs on; in Japanese the common ones are translated
// here, the rest shown as the library words them.
#pragma once

#include <string>

namespace quorvel::cli {

std::string ErrorText(int err);

}  // namespace quorvel::cli
