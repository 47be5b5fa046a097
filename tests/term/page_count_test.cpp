// The page count on its own: where each byte leaves the row and column.
#include "term/page_count.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::test {
namespace {

TEST(PageCountTest, RowsAndColumnsAsTheCallersScreenAdvances) {
  struct Case {
    std::string in;
    int row;
    int column;
    bool full;
  };
  const std::string line80(79, 'x');  // from column 1 to column 80
  const Case cases[] = {
      {"abc", 1, 4, false},
      {"ab\r", 1, 1, false},
      {"ab\b\b\b", 1, 1, false},        // not left of column 1
      {"\a", 1, 1, false},              // a bell moves nothing
      {"\n\n", 3, 1, false},
      {"a\n\n\n", 4, 2, true},          // the fourth row of a four-row page
      {"a\x0c", 0, 0, false},           // a clear screen starts again
      {line80 + "y", 2, 0, false},      // the byte after column 80 only wraps
      {line80 + "yz", 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    PageCount page;
    page.rows = 4;
    PageStep step = PageStep::kGoOn;
    for (char ch : c.in) {
      step = Feed(page, static_cast<std::uint8_t>(ch));
      EXPECT_TRUE(Valid(page));
    }
    EXPECT_EQ(page.row, c.row);
    EXPECT_EQ(page.column, c.column);
    EXPECT_EQ(step == PageStep::kPageFull, c.full);
  }
}

}  // namespace
}  // namespace vorn::test
