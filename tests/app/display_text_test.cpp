// Names as shown to people: control characters escaped, passwords left out
// of web addresses, everything else untouched.
#include "app/display_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mailsift {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(EscapeControls, WritesEveryControlAndInvalidByteAsAnEscape) {
  const std::vector<Case> cases = {
      {"plain name.txt", "plain name.txt"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"\x1b]0;title\x07x\x1b[31m", "\\x1b]0;title\\x07x\\x1b[31m"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"b\xC3\xBCro \xE2\x82\xAC \xF0\x9F\x98\x80", "b\xC3\xBCro \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"csi\xC2\x9B"
       "1m nel\xC2\x85",
       "csi\\u009b1m nel\\u0085"},
      {"latin1 b\xFCro \x9B", "latin1 b\\xfcro \\x9b"},
      {"cut \xE2\x82", "cut \\xe2\\x82"},
      {"overlong \xC0\xAF surrogate \xED\xA0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
      {"C:\\dir\\x41", "C:\\dir\\x41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(escapeControls(c.input), c.expected);
  }
}

TEST(HidePasswords, LeavesThePasswordOutOfEveryAddress) {
  const std::vector<Case> cases = {
      {"http://user:secret@host/page", "http://user@host/page"},
      {"https://user:@host", "https://user@host"},
      {"http://u:p@ss@host:8080/a@b?c@d", "http://u@host:8080/a@b?c@d"},
      {"http://user@host/x:y@z", "http://user@host/x:y@z"},
      {"http://host:8080/a", "http://host:8080/a"},
      {"HTTP://A:B@h/ and ftp://c:d@e#f: failed", "HTTP://A@h/ and ftp://c@e#f: failed"},
      {"/tmp/user:pw@file", "/tmp/user:pw@file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(hidePasswords(c.input), c.expected);
  }
  EXPECT_EQ(displayName("http://u:pw@h/\x1b[2J"), "http://u@h/\\x1b[2J");
}

}  // namespace
}  // namespace mailsift
