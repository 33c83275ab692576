// quorvel: runs the chroma filter plug-in over 4:2:0 video (YUV4MPEG2, or any file ffmpeg
// reads), writing YUV4MPEG2 or a container; `quorvel compare` says which setting suits a clip.
#include <cstring>
#include <new>
#include <vector>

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
  // "compare" names the command after any --lang before it; the language
  // goes on to the command, after its name.
  int first = 1;
  while (first < argc) {
    const int words = quorvel::cli::LanguageOptionWords(argc, argv, first);
    if (words == 0) break;
    first += words;
  }
  const bool compare = first < argc && std::strcmp(argv[first], "compare") == 0;
  std::vector<char*> args;
  if (compare) {
    args.push_back(argv[first]);
    args.insert(args.end(), argv + 1, argv + first);
    args.insert(args.end(), argv + first + 1, argv + argc);
    args.push_back(nullptr);
  }
  try {
    if (compare) return quorvel::cli::RunCompare(int(args.size()) - 1, args.data());
    return quorvel::cli::RunFilter(argc, argv);
  } catch (const std::bad_alloc&) {
    // The commands check what they need up front; this is what is left when
    // memory runs out anyway. The outputs were discarded on the way here.
    return quorvel::cli::Fail(compare ? "quorvel compare" : "quorvel",
                              quorvel::cli::Tr("out of memory"));
  }
}
