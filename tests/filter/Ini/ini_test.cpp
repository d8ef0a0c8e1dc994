// The INI reader on files written by the test: sections, key lines, the
// 255-character pieces, line ends, and the odd headers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "Ini/Ini.h"

namespace {

// A file holding the text given, removed with the object.
class TextFile {
public:
    // Builds the name from TMPDIR, or /tmp when TMPDIR is unset or empty. mkstemp then creates the
    // file and replaces the six X's in place. The text is written and the descriptor closed at
    // once, so the reader under test opens the file on its own.
    explicit TextFile(const std::string& text)
    {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvo-ini-XXXXXX";
        m_path.assign(pattern.begin(), pattern.end());
        // mkstemp rewrites the template through &m_path[0], so the path is kept as a mutable
        // character buffer ending in its own NUL; Path() hands out data(), which stops there.
        m_path.push_back('\0');
        int fd = mkstemp(&m_path[0]);
        if (fd >= 0) {
            ssize_t written = write(fd, text.data(), text.size());
            (void)written;
            close(fd);
        }
    }
    ~TextFile() { unlink(Path()); }
    const char* Path() const { return m_path.data(); }

private:
    std::string m_path;
};

// Counts the entries of /proc/self/fd, which include the directory's own entries and the
// descriptor opendir holds. Those are the same on every call, so only the difference between two
// counts means anything; without /proc the count is 0.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

struct LookupCase {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    std::string value;
    int number;
};

// gtest finds this to print a parameter; only the label is printed, so long file texts and
// embedded zero bytes stay out of the output.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.what;
}

class Lookups : public testing::TestWithParam<LookupCase> {};

} // namespace

TEST_P(Lookups, ValueAndNumber)
{
    const LookupCase& c = GetParam();
    TextFile file(c.text);
    CIni ini;
    ASSERT_EQ(ini.OpenFile(file.Path(), "r"), INI_SUCCESS);
    EXPECT_EQ(ini.GetStr(c.section, c.key), c.value) << c.what;
    EXPECT_EQ(ini.GetInt(c.section, c.key), c.number) << c.what;
    ini.CloseFile();
}

// Two key characters, 298 v's and a line end make 301 characters; the first 255 are k= and 253
// v's, which the long-line row expects.
const std::string kLongLine = "k=" + std::string(298, 'v') + "\n";

// In ab]cd[ef the b before ] and the [ itself are dropped, giving a]cdef. GetInt reads -42x as -42
// and cuts 99999999999 to INT_MAX. The zero-byte text is split into two literals so \0 is not read
// together with 34 as one octal escape, and its explicit length keeps the zero byte in the string.
INSTANTIATE_TEST_SUITE_P(
    Table, Lookups,
    testing::Values(
        LookupCase{"plain key", "[Main]\na=1\n", "Main", "a", "1", 1},
        LookupCase{"no line end at the end of the file", "[Main]\na=12", "Main", "a", "12", 12},
        LookupCase{"spaces around = stay in key and value", "[Main]\na = 1\n", "Main", "a ", " 1", 1},
        LookupCase{"the key without its space is missing", "[Main]\na = 1\n", "Main", "a", "", 0},
        LookupCase{"CR LF loses both", "[Main]\r\na=5\r\n", "Main", "a", "5", 5},
        LookupCase{"CR CR LF keeps one CR", "[Main]\na=5\r\r\n", "Main", "a", "5\r", 5},
        LookupCase{"a later section of the same name replaces the earlier",
                   "[S]\na=1\nb=2\n[T]\nc=3\n[S]\na=4\n", "S", "b", "", 0},
        LookupCase{"and keeps its own keys", "[S]\na=1\n[S]\na=4\n", "S", "a", "4", 4},
        LookupCase{"a key given twice keeps the later value", "[S]\na=1\na=2\n", "S", "a", "2", 2},
        LookupCase{"value holds further =", "[S]\nk=v=w\n", "S", "k", "v=w", 0},
        LookupCase{"keys before the first header are in section \"\"", "a=7\n[S]\nb=1\n", "", "a", "7", 7},
        LookupCase{"a file without header", "a=7\n", "", "a", "7", 7},
        LookupCase{"header keeps spaces and text after ]", " [Main] x\na=1\n", " Main x", "a", "1", 1},
        LookupCase{"] before [ drops the character before ]", "ab]cd[ef\na=1\n", "a]cdef", "a", "1", 1},
        LookupCase{"] first drops nothing before the start", "]x[y\na=1\n", "]xy", "a", "1", 1},
        LookupCase{"brackets and = make a header", "[S]=1\na=2\n", "S=1", "a", "2", 2},
        LookupCase{"a zero byte ends the line's text", std::string("[S]\na=12\0" "34\n", 13), "S", "a", "12", 12},
        LookupCase{"no comment syntax: a comment with = is a key", "[S]\n# a=1 comment\n", "S", "# a", "1 comment", 1},
        LookupCase{"lines without = are passed over", "[S]\nplain\n\nb=3\n", "S", "plain", "", 0},
        LookupCase{"a 300-character line: the first 255 characters", kLongLine, "", "k", std::string(253, 'v'), 0},
        LookupCase{"number with a sign", "[S]\nn=-42x\n", "S", "n", "-42x", -42},
        LookupCase{"number past an int is cut", "[S]\nn=99999999999\n", "S", "n", "99999999999", INT_MAX},
        LookupCase{"missing section", "[S]\na=1\n", "T", "a", "", 0}));

TEST(Ini, MissingFileKeepsTheTable)
{
    TextFile file("[S]\na=1\n");
    CIni ini;
    ASSERT_EQ(ini.OpenFile(file.Path(), "r"), INI_SUCCESS);
    // The failed open must leave the table read from the first file in place, as the next lookup
    // shows.
    EXPECT_EQ(ini.OpenFile("/nonexistent/tarvo/x.ini", "r"), INI_OPENFILE_ERROR);
    EXPECT_EQ(ini.GetStr("S", "a"), "1");
    EXPECT_EQ(ini.CloseFile(), INI_SUCCESS);
    EXPECT_EQ(ini.CloseFile(), INI_SUCCESS) << "closing twice is harmless";
    EXPECT_EQ(ini.OpenFile(nullptr, "r"), INI_OPENFILE_ERROR);
}

// Opening a second file closes the first, and a new file replaces the table.
TEST(Ini, ReopenClosesTheOldFile)
{
    TextFile first("[S]\na=1\n");
    TextFile second("[T]\nb=2\n");
    // Both files are created, and their descriptors closed, before this count, so only what the
    // CIni holds changes it.
    int before = OpenDescriptors();
    {
        CIni ini;
        ASSERT_EQ(ini.OpenFile(first.Path(), "r"), INI_SUCCESS);
        ASSERT_EQ(ini.OpenFile(second.Path(), "r"), INI_SUCCESS);
        // One descriptor more than before means the first file's descriptor was closed when the
        // second was opened.
        EXPECT_EQ(OpenDescriptors(), before + 1);
        EXPECT_EQ(ini.GetStr("S", "a"), "");
        EXPECT_EQ(ini.GetStr("T", "b"), "2");
    }
    EXPECT_EQ(OpenDescriptors(), before) << "the destructor closes the file";
}

// The caller's buffer gets at most its size, terminated.
TEST(Ini, GetKeyStaysInsideTheBuffer)
{
    TextFile file("[S]\na=abcdef\n");
    CIni ini;
    ASSERT_EQ(ini.OpenFile(file.Path(), "r"), INI_SUCCESS);
    // Filled with x so that any byte written past the size given stays visible.
    char buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    // A size of 4 leaves room for three characters and the terminator; buffer[4] must still be x.
    EXPECT_EQ(ini.GetKey("S", "a", buffer, 4), INI_SUCCESS);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'x');
    EXPECT_EQ(ini.GetKey("S", "a", buffer, sizeof(buffer)), INI_SUCCESS);
    EXPECT_STREQ(buffer, "abcdef");
    // A missing key is not an error: it yields success and an empty string.
    EXPECT_EQ(ini.GetKey("S", "missing", buffer, sizeof(buffer)), INI_SUCCESS);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'x';
    // With size 0 nothing is written, not even a terminator.
    EXPECT_EQ(ini.GetKey("S", "a", buffer, 0), INI_SUCCESS);
    EXPECT_EQ(buffer[0], 'x');
}
