#include "util/AppPaths.h"

#include <gtest/gtest.h>

namespace brelunt {
namespace {

TEST(AppPaths, FilesBesideTheExecutable) {
  const AppPaths paths("/opt/brelunt/Brelunt");
  EXPECT_EQ(paths.executableFolder(), "/opt/brelunt/");
  EXPECT_EQ(paths.iniPath(), "/opt/brelunt/Brelunt.ini");
  EXPECT_EQ(paths.pswPath(), "/opt/brelunt/Brelunt.psw");
  EXPECT_EQ(paths.exportFolder(), "/opt/brelunt/Eksport");
}

TEST(AppPaths, ChangeExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/Brelunt.exe", "/a/Brelunt.ini"},
      {"/a/Brelunt", "/a/Brelunt.ini"},
      {"/a.b/Brelunt", "/a.b/Brelunt.ini"},  // a dot in a folder name is no extension
      {"Brelunt.x.exe", "Brelunt.x.ini"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(AppPaths::changeExtension(path, ".ini"), expected) << path;
}

}  // namespace
}  // namespace brelunt
