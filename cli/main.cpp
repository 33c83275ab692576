// quorvel: runs the chroma filter plug-in over YUV4MPEG2 streams.
#include <cstring>
#include <new>

#include "cli/common/exit_codes.h"
#include "cli/common/messages.h"
#include "cli/common/system.h"
#include "cli/compare/compare_command.h"
#include "cli/filter/filter_command.h"
#include "cli/language/language.h"
#include "cli/language/translate.h"

int main(int argc, char** argv) {
  quorvel::cli::StartProcess(&argc, &argv);
  quorvel::cli::ChooseLanguage(argc, argv);
  const bool compare = argc > 1 && std::strcmp(argv[1], "compare") == 0;
  try {
    if (compare) return quorvel::cli::RunCompare(argc - 1, argv + 1);
    return quorvel::cli::RunFilter(argc, argv);
  } catch (const std::bad_alloc&) {
    // The commands check what they need up front; this is what is left when
    // memory runs out anyway. The outputs were discarded on the way here.
    return quorvel::cli::Fail(compare ? "quorvel compare" : "quorvel",
                              quorvel::cli::Tr("out of memory"));
  }
}
