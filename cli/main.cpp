// quorvel: runs the chroma filter plug-in over YUV4MPEG2 streams.
#include <cstring>

#include "cli/common/system.h"
#include "cli/compare/compare_command.h"
#include "cli/filter/filter_command.h"

int main(int argc, char** argv) {
  quorvel::cli::StartProcess(&argc, &argv);
  if (argc > 1 && std::strcmp(argv[1], "compare") == 0)
    return quorvel::cli::RunCompare(argc - 1, argv + 1);
  return quorvel::cli::RunFilter(argc, argv);
}
