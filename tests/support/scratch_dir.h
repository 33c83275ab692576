// A scratch folder for one test, removed with everything in it (one level
// deep) when the test ends.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quorvel::test {

class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = testing::TempDir() + "quorvel_test_XXXXXX";
    path_ = mkdtemp(templ.data()) ? templ : "";
    if (path_.empty()) ADD_FAILURE() << "mkdtemp failed";
  }
  ~ScratchDir() {
    for (const std::string& name : Entries()) unlink(File(name).c_str());
    rmdir(path_.c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, in no particular order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }

 private:
  std::string path_;
};

}  // namespace quorvel::test
