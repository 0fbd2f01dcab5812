// Text files: line ends, Ctrl-Z and fgets-style pieces when reading; CR LF when
// writing.
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace {

using platform::TextReader;
using platform::TextWriter;
using testing_support::ScopedDrives;
using testing_support::TempTree;

// Bytes written straight into a temporary tree are read back through TextReader, and text written
// through TextWriter is compared with the bytes on disk. The tree uses host paths and the reader
// and writer use DOS paths; drives_ joins them by mapping drive A to the directory a. tree_ must
// stay declared before drives_, whose initializer calls tree_.path(). The directory is made in the
// constructor body, after the mapping.
class TextFileTest : public testing::Test {
 protected:
  TextFileTest() { tree_.make_directory("a"); }

  TempTree tree_;
  ScopedDrives drives_{{{'A', tree_.path("a")}}};
};

TEST_F(TextFileTest, ReadsLinesLikeFgets) {
  struct LineCase {
    const char* what;
    std::string bytes;
    // The limit for one piece, with no room taken for a terminator: with 4, a line of ten letters
    // comes as four, four, and two plus the LF.
    std::size_t max_bytes;
    std::vector<std::string> lines;
  };
  const LineCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n", 80, {"one\n", "two\n"}},
      {"LF", "one\ntwo\n", 80, {"one\n", "two\n"}},
      {"lone CR stays", "a\rb\r\r\n", 80, {"a\rb\r\n"}},
      {"CR at the end", "a\r", 80, {"a\r"}},
      {"Ctrl-Z ends the file", "one\r\n\x1atwo\r\n", 80, {"one\n"}},
      {"Ctrl-Z inside a line", "one\x1a\r\n", 80, {"one"}},
      {"long line in pieces", "abcdefghij\r\nk\n", 4, {"abcd", "efgh", "ij\n", "k\n"}},
      {"last line without LF", "one\r\nlast", 80, {"one\n", "last"}},
      {"empty file", "", 80, {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    tree_.write_file("a/TEXT.DEF", c.bytes);
    // The file on disk is TEXT.DEF, so each case also needs a lookup that ignores case.
    auto reader = TextReader::open("A:\\text.def");
    ASSERT_TRUE(reader);
    std::string line;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      ASSERT_TRUE(reader->read_line(line, c.max_bytes));
      EXPECT_EQ(line, c.lines[i]);
      // Like feof: set only when the end cut the last line short.
      EXPECT_EQ(reader->eof(), i + 1 == c.lines.size() && line.back() != '\n');
    }
    // Old text in the string shows that a failed read empties it.
    line = "stale";
    EXPECT_FALSE(reader->read_line(line, c.max_bytes));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(reader->eof());
  }
}

TEST_F(TextFileTest, GetAndUnget) {
  tree_.write_file("a/TEXT.DEF", "a\r\nb");
  auto reader = TextReader::open("A:\\TEXT.DEF");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->get(), 'a');
  EXPECT_EQ(reader->get(), '\n');
  reader->unget('\n');
  EXPECT_EQ(reader->get(), '\n');
  EXPECT_EQ(reader->get(), 'b');
  EXPECT_EQ(reader->get(), EOF);
  EXPECT_TRUE(reader->eof());
  // Pushing a byte back after the end clears eof(); it is set again once that byte is read and
  // get() meets the end.
  reader->unget('b');
  EXPECT_FALSE(reader->eof());
  EXPECT_EQ(reader->get(), 'b');
  EXPECT_EQ(reader->get(), EOF);
  EXPECT_TRUE(reader->eof());
}

TEST_F(TextFileTest, OpenFailsForAMissingFile) {
  EXPECT_FALSE(TextReader::open("A:\\MISSING.DEF"));
  EXPECT_FALSE(TextWriter::create("A:\\NODIR\\NEW.DEF"));
}

TEST_F(TextFileTest, WriterEndsLinesWithCrLfAndReplacesTheFile) {
  // Longer than the new text, so a tail would remain if create() did not truncate.
  tree_.write_file("a/OUT.DEF", "old content that is longer");
  auto writer = TextWriter::create("A:\\out.def");
  ASSERT_TRUE(writer);
  EXPECT_TRUE(writer->write("one\n\ntwo"));
  EXPECT_TRUE(writer->write(" 表示\n"));
  EXPECT_TRUE(writer->close());
  EXPECT_EQ(tree_.read_file("a/OUT.DEF"), "one\r\n\r\ntwo 表示\r\n");

  auto secret = TextWriter::create("A:\\KZ.DEF", platform::Access::owner_only);
  ASSERT_TRUE(secret);
  EXPECT_TRUE(secret->close());
  struct stat status {};
  ASSERT_EQ(stat(tree_.path("a/KZ.DEF").c_str(), &status), 0);
  // The mask drops the file type bits; 0600 lets only the owner read and write.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
