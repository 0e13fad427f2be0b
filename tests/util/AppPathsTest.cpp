#include "util/AppPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"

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

// The program's own path as the file system names it, also in a folder whose name is not UTF-8
// (code page 1250 bytes, as a Windows copy leaves them): its configuration file is found there.
TEST(AppPaths, CurrentExecutableKeepsThePathsBytes) {
  for (const std::string& folderName : {std::string("plain"),
                                        std::string("cp\xBF"
                                                    "olw"),
                                        std::string("dane_\xB3\xF3\x64\x9F")}) {
    test::TempFolder dir;
    const std::string folder = dir.file(folderName);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string program = folder + "/Brelunt";
    std::filesystem::copy_file(BRELUNT_EXECUTABLE_PATH_PROBE, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    test::TempFolder::write(folder + "/Brelunt.ini", "[Baza]\n");

    std::string output;
    FILE* pipe = ::popen(("'" + program + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);

    EXPECT_EQ(output, program);
    EXPECT_TRUE(test::TempFolder::exists(AppPaths(output).iniPath())) << output;
  }
}

}  // namespace
}  // namespace brelunt
