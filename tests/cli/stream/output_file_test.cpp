/*
 * Checks an output file that gathers its bytes under a temporary name beside the final one and
 * takes the final name on Commit. Each test opens a path, writes through the stdio stream and then
 * commits or abandons the output, comparing the folder's entries and contents before and after.
 * Two helpers, the one that builds temporary names and the one that follows links, are also tested
 * directly. Failures are checked by their exact text or a distinctive part of it, since callers
 * receive them as strings.
 */
#include "cli/stream/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace quorvel::cli {
namespace {

using test::ScratchDir;

// A path that cannot be opened yields an empty string, so a missing file and an empty one look the
// same here; tests that care about leftovers list the folder instead.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream is closed at the end of the statement, so the bytes are in the file before
// the function returns.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// True means that stdio accepted every byte, not that they reached the file: a short write may
// still sit in the stream's buffer.
bool Write(OutputFile* out, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out->Stream()) == bytes.size();
}

TEST(OutputFile, CommitPutsTheOutputInPlaceAndLeavesNothingElse) {
  ScratchDir dir;
  WriteFile(dir.File("out.y4m"), "earlier");
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open(dir.File("out.y4m"), &error)) << error;
  ASSERT_TRUE(Write(&out, "new contents"));
  EXPECT_EQ(ReadFile(dir.File("out.y4m")), "earlier");  // until the commit
  ASSERT_TRUE(out.Commit(&error)) << error;
  EXPECT_EQ(ReadFile(dir.File("out.y4m")), "new contents");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.y4m"});
}

TEST(OutputFile, AnUncommittedOutputLeavesTheEarlierFileAsItWas) {
  // The first pass relies on the destructor alone, the second calls Discard and then lets the
  // destructor run after it.
  for (bool discard : {false, true}) {
    ScratchDir dir;
    WriteFile(dir.File("out.y4m"), "earlier");
    {
      // The inner scope ends the object's life before the folder is checked below.
      OutputFile out;
      std::string error;
      ASSERT_TRUE(out.Open(dir.File("out.y4m"), &error)) << error;
      ASSERT_TRUE(Write(&out, std::string(3 << 20, 'x')));  // past the write buffer
      EXPECT_EQ(dir.Entries().size(), 2u);                  // the output, written aside
      if (discard) out.Discard();
    }
    EXPECT_EQ(ReadFile(dir.File("out.y4m")), "earlier") << "discard " << discard;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.y4m"}) << "discard " << discard;
  }
}

TEST(OutputFile, ANewFileGetsTheModeOfANewFile) {
  ScratchDir dir;
  // A new file normally gets 0666 less the mask, here 0666 & ~022 = 0644. A temporary file left
  // with the private 0600 that mkstemp gives would fail the check.
  const mode_t mask = umask(022);
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open(dir.File("new.y4m"), &error)) << error;
  ASSERT_TRUE(out.Commit(&error)) << error;
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(dir.File("new.y4m").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(OutputFile, ALinkKeepsPointingAtTheReplacedFile) {
  ScratchDir dir;
  WriteFile(dir.File("target.y4m"), "earlier");
  // The link text is relative, so it must be resolved against the link's folder, not the current
  // directory.
  ASSERT_EQ(symlink("target.y4m", dir.File("link.y4m").c_str()), 0);
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open(dir.File("link.y4m"), &error)) << error;
  ASSERT_TRUE(Write(&out, "through the link"));
  ASSERT_TRUE(out.Commit(&error)) << error;
  struct stat st;
  // lstat describes the link itself; stat would follow it and report a regular file.
  ASSERT_EQ(lstat(dir.File("link.y4m").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(dir.File("target.y4m")), "through the link");
}

// The temporary name fits the folder's limit however long the final name is,
// and stays recognisably the output's.
TEST(OutputFile, TemporaryNamesFitTheFolder) {
  const std::string longName(250, 'n');
  // The leading dot and the 15-character suffix take 16 places, so 250 letters are cut to 239, 24
  // and 2 for these limits.
  for (long nameMax : {255L, 40L, 18L}) {
    const std::string temp = TemporaryNameFor("dir/sub/" + longName, nameMax);
    ASSERT_EQ(temp.compare(0, 9, "dir/sub/."), 0) << temp;
    const std::string name = temp.substr(8);
    EXPECT_LE(long(name.size()), nameMax) << name;
    EXPECT_EQ(name.substr(name.size() - 15), ".quorvel-XXXXXX") << name;
    EXPECT_EQ(name[1], 'n') << name;
  }
  EXPECT_EQ(TemporaryNameFor("out.y4m", 255), ".out.y4m.quorvel-XXXXXX");
}

// A name longer than the folder takes is refused when opened, before
// anything is written, and nothing is made; the longest it takes is written.
TEST(OutputFile, ANameTooLongIsRefusedAtOnce) {
  ScratchDir dir;
  const long nameMax = pathconf(dir.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 16);
  OutputFile out;
  std::string error;
  EXPECT_FALSE(out.Open(dir.File(std::string(size_t(nameMax) + 1, 'n')), &error));
  EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
  const std::string longest = dir.File(std::string(size_t(nameMax), 'n'));
  ASSERT_TRUE(out.Open(longest, &error)) << error;
  ASSERT_TRUE(Write(&out, "fits"));
  ASSERT_TRUE(out.Commit(&error)) << error;
  EXPECT_EQ(ReadFile(longest), "fits");
  unlink(longest.c_str());
}

// Links are followed one by one, each relative to its own folder, to the name
// that is written even when it does not exist yet; a loop is a message.
TEST(OutputFile, LinksAreFollowedToTheNameWritten) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  // The chain runs from first to sub/middle to last.y4m, and the last step counts from sub, giving
  // sub/last.y4m, which is never created.
  ASSERT_EQ(symlink("sub/middle", dir.File("first").c_str()), 0);
  ASSERT_EQ(symlink("last.y4m", dir.File("sub/middle").c_str()), 0);
  std::string target, error;
  ASSERT_TRUE(ResolveLinks(dir.File("first"), &target, &error)) << error;
  EXPECT_EQ(target, dir.File("sub/last.y4m"));
  ASSERT_EQ(symlink("loop-b", dir.File("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", dir.File("loop-b").c_str()), 0);
  EXPECT_FALSE(ResolveLinks(dir.File("loop-a"), &target, &error));
  EXPECT_EQ(error, dir.File("loop-a") + ": too many levels of symbolic links");
  for (const char* name : {"first", "sub/middle", "loop-a", "loop-b"})
    unlink(dir.File(name).c_str());
  rmdir(dir.File("sub").c_str());
}

TEST(OutputFile, ADeviceIsWrittenDirectly) {
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open("/dev/null", &error)) << error;
  ASSERT_TRUE(Write(&out, "gone"));
  EXPECT_TRUE(out.Commit(&error)) << error;
}

TEST(OutputFile, FailuresAreMessages) {
  ScratchDir dir;
  struct Case {
    std::string path, error;
  };
  const Case cases[] = {
      {dir.Path(), dir.Path() + " is a directory"},
      {dir.File("missing/out.y4m"), "cannot create " + dir.File("missing/out.y4m") +
                                        ": No such file or directory (it is written beside "
                                        "its final name, then renamed)"},
  };
  for (const Case& c : cases) {
    OutputFile out;
    std::string error;
    EXPECT_FALSE(out.Open(c.path, &error));
    EXPECT_EQ(error, c.error);
  }
  OutputFile full;
  std::string error;
  ASSERT_TRUE(full.Open("/dev/full", &error)) << error;
  // The single byte stays in the stdio buffer, so the device's refusal surfaces only when Commit
  // flushes; the result here proves nothing and is ignored.
  Write(&full, "x");
  EXPECT_FALSE(full.Commit(&error));
  EXPECT_EQ(error, "cannot write the output: No space left on device");
  EXPECT_EQ(WriteErrorMessage(EPIPE), "the output was closed before the end (broken pipe)");
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace quorvel::cli
