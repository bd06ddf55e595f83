/*
 * Feeds addresses to WebPage::Open while a recording opener stands in for the browser. An accepted
 * address must reach it once, unchanged. A refused one must return false and not reach it.
 */
#include "platform/plugin/WebPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::WebPage;

TEST(WebPageTest, OnlyPlainWebAddressesAreHandedToTheBrowser) {
  struct Case {
    std::string url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/tovo", true},
      {"http://127.0.0.1:8765/rate?from=game&v=1", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"--help", false},
      {"javascript:alert(1)", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nsecond", false},
      {"HTTPS://EXAMPLE.ORG", false},
      {"https://" + std::string(3000, 'a'), false},
  };
  std::vector<std::string> opened;
  WebPage::SetOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_EQ(WebPage::Open(c.url), c.opens) << c.url;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    if (c.opens) {
      EXPECT_EQ(opened[0], c.url) << "passed on as it is";
    }
  }
  // The opener refers to the local vector opened, so it has to be replaced before that vector goes
  // out of scope.
  WebPage::SetOpener(nullptr);
}

}  // namespace
