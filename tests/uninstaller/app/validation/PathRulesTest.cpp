#include "uninstaller/app/validation/PathRules.h"

#include "AppTestSupport.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const wchar_t* path;
    PathProblem problem;
    bool root;
};

class CheckListedPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(CheckListedPathTest, AcceptsOnlyFullPathsWithoutTricks) {
    EXPECT_EQ(GetParam().problem, CheckListedPath(GetParam().path));
    EXPECT_EQ(GetParam().root, IsRootPath(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CheckListedPathTest,
    ::testing::Values(PathCase{L"C:\\Program Files\\Vendor\\a.dll", PathProblem::None, false},
                      PathCase{L"c:/Program Files/Vendor", PathProblem::None, false},
                      PathCase{L"\\\\server\\share\\Vendor", PathProblem::None, false},
                      PathCase{L"C:\\a.b\\.hidden\\x..y", PathProblem::None, false},
                      PathCase{L"C:\\", PathProblem::None, true}, PathCase{L"\\\\server\\share", PathProblem::None, true},
                      PathCase{L"\\\\server\\share\\", PathProblem::None, true},
                      PathCase{L"C:", PathProblem::NotAbsolute, true}, PathCase{L"C:x", PathProblem::NotAbsolute, false},
                      PathCase{L"Vendor\\a.dll", PathProblem::NotAbsolute, false},
                      PathCase{L"\\Vendor", PathProblem::NotAbsolute, false},
                      PathCase{L"\\\\server", PathProblem::NotAbsolute, false},
                      PathCase{L"", PathProblem::NotAbsolute, false},
                      PathCase{L"C:\\Vendor\\a?.dll", PathProblem::Wildcard, false},
                      PathCase{L"C:\\Vendor\\.", PathProblem::DotsOnly, false},
                      PathCase{L"C:\\Vendor\\..\\", PathProblem::DotsOnly, false},
                      PathCase{L"C:\\Vendor\\a.dll::$DATA", PathProblem::BadName, false},
                      PathCase{L"\\\\.\\PhysicalDrive0", PathProblem::BadName, true},
                      PathCase{L"\\\\?\\C:\\Vendor", PathProblem::BadName, false}));

TEST(IsSamePath, ComparesAsTheFileFunctionsResolveNames) {
    EXPECT_TRUE(IsSamePath(L"C:\\Vendor\\Uninst.exe", L"c:\\VENDOR\\uninst.EXE"));
    EXPECT_TRUE(IsSamePath(L"C:\\Vendor\\Uninst.exe", L"C:/Vendor/./Uninst.exe"));
    EXPECT_TRUE(IsSamePath(L"C:\\Vendor\\Uninst.exe", L"C:\\Vendor\\Uninst.exe."));
    EXPECT_TRUE(IsSamePath(L"C:\\Vendor", L"C:\\Vendor\\"));
    EXPECT_FALSE(IsSamePath(L"C:\\Vendor\\Uninst.exe", L"C:\\Vendor\\Uninst.exe.bak"));
    EXPECT_FALSE(IsSamePath(L"C:\\Vendor\\Uninst.exe", L""));
}

TEST(IsSameFile, ASecondNameOfOneFileIsTheSameFile) {
    TestFolder folder(L"unapp_same_file");
    WriteTextFile(folder.Path(L"Uninst.exe"), "program");
    WriteTextFile(folder.Path(L"Other.exe"), "program");
    ASSERT_TRUE(::CreateHardLinkW(folder.Path(L"Link.exe").c_str(), folder.Path(L"Uninst.exe").c_str(), nullptr));
    EXPECT_TRUE(IsSameFile(folder.Path(L"Link.exe").c_str(), folder.Path(L"Uninst.exe").c_str()));
    EXPECT_FALSE(IsSameFile(folder.Path(L"Other.exe").c_str(), folder.Path(L"Uninst.exe").c_str()));
    EXPECT_FALSE(IsSameFile(folder.Path(L"Missing.exe").c_str(), folder.Path(L"Uninst.exe").c_str()));
}

}  // namespace
