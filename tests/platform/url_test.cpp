#include "platform/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillop {
namespace {

TEST(Url, ParsesOnlyAbsoluteAddressesWithAScheme) {
    for (const char* text :
         {"https://b.c/", "http://a.b.c:8080/x?y#z", "file:///tmp/x", "about:blank"}) {
        EXPECT_TRUE(Url::parse(text)) << text;
    }
    for (const char* text : {"", "b.c", "/tmp/x", "https://exa mple.com/", "https://%41.com/"}) {
        EXPECT_FALSE(Url::parse(text)) << text;
    }
}

TEST(Url, HostIsTheNormalisedHostNameOrNothing) {
    struct Case {
        const char* address;
        std::optional<std::string> host;
    };
    const Case cases[] = {
        {"https://www.b.c/path", "www.b.c"},
        {"http://user:secret@a.b.c:8080/x?y#z", "a.b.c"},
        {"https://B.C/", "b.c"},  // the URL standard lower-cases host names
        {"https://bücher.example/", "xn--bcher-kva.example"},
        // Also for top-level domains whose names the parser would otherwise show decoded.
        {"https://bücher.de/", "xn--bcher-kva.de"},
        {"https://xn--bcher-kva.de/", "xn--bcher-kva.de"},
        {"http://[::1]:80/", "::1"},
        {"file:///tmp/b.c", std::nullopt},
        {"about:blank", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = Url::parse(c.address);
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(url->host(), c.host) << c.address;
        EXPECT_EQ(url->absoluteString(), c.address);
    }
}

TEST(Url, FileAddressGivesBackItsPathWhateverCharactersItHolds) {
    for (const std::string path : {"/Applications/Editor.app", "/tmp/with blank/a#b?c%d/é.app",
                                   "//server/share/Editor.app", "///three", "//", "/#?"}) {
        const Url url = Url::fromFilePath(path);
        EXPECT_TRUE(url.isFileUrl()) << path;
        EXPECT_EQ(url.scheme(), "file");
        EXPECT_EQ(url.path(), path);
        EXPECT_FALSE(url.host());
        EXPECT_EQ(Url::parse(url.absoluteString()), url);
    }
    EXPECT_EQ(Url::fromFilePath("/tmp/a b").absoluteString(), "file:///tmp/a%20b");
    EXPECT_EQ(Url::fromFilePath("//server/share").absoluteString(), "file:////server/share");
    EXPECT_FALSE(Url::parse("https://b.c/")->isFileUrl());
}

}  // namespace
}  // namespace quillop
