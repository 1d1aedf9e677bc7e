/*
 * Tests the path helpers on '/'-separated paths. They cover trimming separators, finding the root,
 * splitting into folder, name and extension, and listing parents. They also cover making file
 * names safe with code page 932 double-byte awareness, and converting between relative and
 * absolute paths. Backslashes and drive letters are ordinary characters, so SplitPath leaves drive
 * empty in every case here. MakeRelativePath and MakeAbsolutePath signal failure by returning an
 * empty string and setting errno.
 */
#include "foundation/PathUtils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(PathUtilsTest, TrailingAndLeadingSeparators)
{
    CString text;
    // Appends only when the text does not already end in the character, so an empty string gains
    // one and a second call changes nothing.
    AddTrailingChar(text, '/');
    EXPECT_EQ(text, "/");
    AddTrailingChar(text, '/');
    EXPECT_EQ(text, "/");
    CString path = "/a//";
    // Only one trailing separator goes, so "/a//" keeps one.
    RemoveTrailingBackslash(path);
    EXPECT_EQ(path, "/a/");
    CString empty;
    RemoveTrailingBackslash(empty);
    EXPECT_EQ(empty, "");
    CString leading = "//a";
    // Likewise only one leading separator goes.
    RemoveLeadingBackslash(leading);
    EXPECT_EQ(leading, "/a");
    EXPECT_TRUE(EndsWithBackslash("/a/"));
    EXPECT_FALSE(EndsWithBackslash(""));
    // A backslash is an ordinary byte of a Linux name.
    EXPECT_FALSE(EndsWithBackslash("a\\"));
}

TEST(PathUtilsTest, OnlyTheRootIsADriveRoot)
{
    EXPECT_TRUE(IsDriveRoot("/"));
    // Only "/" counts; Windows drive forms and "//" are refused.
    for (const char* path : {"", "C:", "C:\\", "/a", "//", "c:"})
        EXPECT_FALSE(IsDriveRoot(path)) << path;
}

TEST(PathUtilsTest, SplitPathAtTheLastSeparatorAndPeriod)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    } cases[] = {
        {"/a/b.txt", "/a/", "b", ".txt"},
        {"/a.b/c", "/a.b/", "c", ""},
        {"b.tar.gz", "", "b.tar", ".gz"},
        {"/a/", "/a/", "", ""},
        {".profile", "", "", ".profile"},
        {"C:\\a\\b.txt", "", "C:\\a\\b", ".txt"},
        {"/表/ソ.txt", "/表/", "ソ", ".txt"},
    };
    // The folder ends at the last '/', and the extension starts at the last '.' after it. "/a.b/c"
    // has no extension because its only period is in the folder, and ".profile" is all extension.
    for (const Case& c : cases) {
        CString drive, folder, name, extension;
        SplitPath(c.path, drive, folder, name, extension);
        EXPECT_EQ(drive, "") << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
    }
    EXPECT_EQ(GetDirectoryPart("/a/b.txt"), "/a/");
    EXPECT_EQ(GetFileNamePart("/a/b.txt"), "b.txt");
    EXPECT_EQ(GetFileNamePart("b.txt"), "b.txt");
    EXPECT_EQ(GetDirectoryPart("b.txt"), "");
}

TEST(PathUtilsTest, ParentFolders)
{
    struct Case
    {
        const char* path;
        const char* parent;
    } cases[] = {
        {"/a/b", "/a/"}, {"/a/b/", "/a/"}, {"/a", "/"}, {"/", ""}, {"", ""}, {"name", ""}, {"//", ""},
    };
    // "/a/b" and "/a/b/" both give "/a/", since a trailing '/' does not add a level; "/", "//" and
    // names without a '/' have no parent.
    for (const Case& c : cases)
        EXPECT_EQ(GetParentFolder(c.path), c.parent) << c.path;
    // The path itself is listed only when it ends in '/'; then each parent follows up to the root.
    EXPECT_EQ(ListPathAndParents("/a/b/"), (std::vector<CString>{"/a/b/", "/a/", "/"}));
    EXPECT_EQ(ListPathAndParents("/a/b"), (std::vector<CString>{"/a/", "/"}));
    EXPECT_TRUE(ListPathAndParents("name").empty());
}

TEST(PathUtilsTest, SanitizeFileName)
{
    // Spaces at both ends are trimmed and each invalid character becomes '_', so a name of spaces
    // alone becomes empty.
    EXPECT_EQ(SanitizeFileName(" a/b:c? ", InvalidFileNameChars), "a_b_c_");
    EXPECT_EQ(SanitizeFileName("   ", InvalidFileNameChars), "");
    EXPECT_EQ(SanitizeFileName("<>*\"|;\\", InvalidFileNameChars), "_______");
    // Double-byte characters pass unchanged, even with a trail byte 0x5C or 0x7C.
    EXPECT_EQ(SanitizeFileName("表ソ\x83\x7C", InvalidFileNameChars), "表ソ\x83\x7C");
    // A full-width space is a double-byte character, not a space, so it is neither trimmed nor
    // replaced.
    EXPECT_EQ(SanitizeFileName("　a　", InvalidFileNameChars), "　a　");
    // A lead byte before a byte that cannot follow it is a character of its
    // own: the byte after it is judged too, so no "/" passes into a name.
    EXPECT_EQ(SanitizeFileName("\x81/Sub", InvalidFileNameChars), "\x81_Sub");
    // After 0x9F, ':' (0x3A) cannot be a trail byte, so it is judged alone and replaced. After
    // 0xE0, '\' (0x5C) can be, so that pair passes whole.
    EXPECT_EQ(SanitizeFileName("a\x9F:\xE0\\", InvalidFileNameChars), "a\x9F_\xE0\\");
    // A lead byte at the very end has no trail and is kept as it is.
    EXPECT_EQ(SanitizeFileName("x\x81", InvalidFileNameChars), "x\x81");
}

TEST(PathUtilsTest, MakeRelativePath)
{
    struct Case
    {
        const char* path;
        const char* base;
        const char* relative;
    } cases[] = {
        {"/a/b/c.html", "/a/x/y/", "../../b/c.html"},
        {"/a/b/c", "/a/", "b/c"},
        {"/a/bc", "/a/b/", "../bc"},
        {"/a", "/a/b/", ".."},
        {"/a/b/", "/a/b/", "./"},
        {"/a/b", "/a/b/", "."},
        {"x/y", "/a/", "x/y"},
        {"/表/ソ.html", "/表/", "ソ.html"},
    };
    // Paths are compared by whole folder names, so "/a/bc" is not under "/a/b/". Each base folder
    // not shared with the path adds one "../": from "/a/x/y/" to "/a/b/c.html" takes two. A path
    // equal to the base gives "./" or "." as it ends in '/' or not. A relative path comes back
    // unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(MakeRelativePath(c.path, c.base, '/'), c.relative) << c.path << " from " << c.base;

    errno = 0;
    // A relative base is refused with EINVAL.
    EXPECT_EQ(MakeRelativePath("/a", "a/", '/'), "");
    EXPECT_EQ(errno, EINVAL);
}

TEST(PathUtilsTest, RelativePathMustFitTheBuffer)
{
    // 259 bytes fit with the terminating zero; 260 do not.
    std::string fits = "/" + std::string(258, 'x');
    // fits is 259 bytes; the result drops its leading '/' and so has 258.
    EXPECT_EQ(MakeRelativePath(("/b" + fits).c_str(), "/b/", '/').GetLength(), 258);
    std::string name(259, 'y');
    errno = 0;
    EXPECT_EQ(MakeRelativePath(("/b/" + name).c_str(), "/b/", '/'), CString(name.c_str()));
    std::string tooLong(260, 'y');
    errno = 0;
    EXPECT_EQ(MakeRelativePath(("/b/" + tooLong).c_str(), "/b/", '/'), "");
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    // A relative path normally comes back unchanged, but at 260 bytes the length limit fails it
    // with ERANGE.
    EXPECT_EQ(MakeRelativePath(std::string(260, 'r').c_str(), "/b/", '/'), "");
    EXPECT_EQ(errno, ERANGE);
}

TEST(PathUtilsTest, MakeAbsolutePath)
{
    struct Case
    {
        const char* relative;
        const char* absolute;
    } cases[] = {
        {"c.html", "/a/b/c.html"}, {"./c", "/a/b/c"}, {"../c", "/a/c"}, {"../../../c", "/c"},
        {"../", "/a/"},            {"..", "/a"},      {".", "/a/b"},    {"./", "/a/b/"},
        {"/x", "/x"},              {".hidden", "/a/b/.hidden"},
    };
    // Each case is resolved against "/a/b/". Steps above the root stop there, so "../../../c"
    // gives "/c". A trailing '/' in the input is kept, and ".hidden" is a name, not a step.
    for (const Case& c : cases)
        EXPECT_EQ(MakeAbsolutePath(c.relative, "/a/b/", '/'), c.absolute) << c.relative;
    errno = 0;
    // As with MakeRelativePath, a relative base gives an empty result and EINVAL.
    EXPECT_EQ(MakeAbsolutePath("c", "a/b/", '/'), "");
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
