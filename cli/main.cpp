// quorvel: runs the chroma filter plug-in over YUV4MPEG2 streams.
#include "cli/filter_command.h"

int main(int argc, char** argv) { return quorvel::cli::RunFilter(argc, argv); }
