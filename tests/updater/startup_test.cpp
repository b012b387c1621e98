// The updater's command line, the manifest URL and the test for the relaunch.
#include <gtest/gtest.h>

#include "updater/startup.h"

namespace quillax {
namespace {

std::vector<std::string> Words(std::string_view commandLine) {
    std::vector<std::string> out;
    for (const GbString& word : SplitCommandLine(commandLine)) {
        out.push_back(word.str());
    }
    return out;
}

TEST(CommandLine, WordsAreSplitAtEveryBlankWithinTheFirst128Characters) {
    EXPECT_EQ(Words(""), std::vector<std::string>{""});
    EXPECT_EQ(Words("Corvex 2.0 http://h/update.ini"),
              (std::vector<std::string>{"Corvex", "2.0", "http://h/update.ini"}));
    // The character after a blank always starts the next word, even a blank.
    EXPECT_EQ(Words("a  b"), (std::vector<std::string>{"a", " b"}));
    EXPECT_EQ(Words("a   b"), (std::vector<std::string>{"a", " ", "b"}));
    EXPECT_EQ(Words("a b "), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(Words("a b c d"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A word not ended within the first 128 characters is dropped.
    const std::string x127(127, 'x');
    EXPECT_EQ(Words(x127 + " b"), std::vector<std::string>{x127});
    EXPECT_EQ(Words(std::string(126, 'x') + " c"), (std::vector<std::string>{std::string(126, 'x'), "c"}));
    EXPECT_EQ(Words("a " + std::string(200, 'y')), std::vector<std::string>{"a"});
    EXPECT_TRUE(Words(std::string(129, 'z')).empty());

    // Three words are taken as they are: no registry, no installation directory.
    const StartupSettings settings = ReadStartupSettings("Corvex 2.0 http://h:81/u.ini extra", "C:\\x");
    EXPECT_TRUE(settings.fromCommandLine);
    EXPECT_EQ(settings.productName, "Corvex");
    EXPECT_EQ(settings.versionText, "2.0");
    EXPECT_EQ(settings.manifestUrl, "http://h:81/u.ini");
    EXPECT_TRUE(settings.installDir.IsEmpty());
    EXPECT_TRUE(settings.installedEngineLabel.IsEmpty());
}

TEST(CommandLine, ManifestUrls) {
    ManifestUrl url = ParseManifestUrl("http://127.0.0.1:8642/update.ini");
    EXPECT_TRUE(url.http);
    EXPECT_EQ(url.server, "127.0.0.1");
    EXPECT_EQ(url.port, 8642u);
    EXPECT_EQ(url.objectPath, "/update.ini");

    url = ParseManifestUrl("HTTP://Example.org");
    EXPECT_TRUE(url.http);
    EXPECT_EQ(url.server, "Example.org");
    EXPECT_EQ(url.port, 80u);
    EXPECT_EQ(url.objectPath, "/");

    url = ParseManifestUrl("http://user:secret@host:81/a/b.ini?x=1");
    EXPECT_TRUE(url.http);
    EXPECT_EQ(url.server, "host");
    EXPECT_EQ(url.port, 81u);
    EXPECT_EQ(url.objectPath, "/a/b.ini?x=1");

    url = ParseManifestUrl("http://[::1]:8080/u.ini");
    EXPECT_TRUE(url.http);
    EXPECT_EQ(url.server, "::1");
    EXPECT_EQ(url.port, 8080u);

    for (const char* bad : {"https://host/update.ini", "ftp://host/update.ini", "host/update.ini", "",
                            "http://", "http:///x", "http://host:0/", "http://host:70000/",
                            "http://host:8x/", "http://[::1/"}) {
        EXPECT_FALSE(ParseManifestUrl(bad).http) << bad;
    }
    EXPECT_TRUE(ParseManifestUrl(kDefaultManifestUrl).http);
    EXPECT_NE(std::string(kDefaultManifestUrl).rfind("update.ini"), std::string::npos);
}

TEST(CommandLine, RelaunchOnlyFromTheInstallationsUpdateDirectory) {
    EXPECT_TRUE(RunsFromUpdateDirectory("C:\\Tessaly\\update\\", "c:\\tessaly\\"));
    EXPECT_TRUE(RunsFromUpdateDirectory("C:\\Tessaly\\UPDATE\\sub\\", "C:\\Tessaly\\"));
    EXPECT_TRUE(RunsFromUpdateDirectory("\\opt\\tessaly\\update\\", "/opt/tessaly/"));
    EXPECT_FALSE(RunsFromUpdateDirectory("C:\\Tessaly\\", "C:\\Tessaly\\"));
    EXPECT_FALSE(RunsFromUpdateDirectory("C:\\Tessaly\\updater\\", "C:\\Tessaly\\"));
    EXPECT_FALSE(RunsFromUpdateDirectory("D:\\Tessaly\\update\\", "C:\\Tessaly\\"));

    EXPECT_EQ(DirectoryWithSeparator("C:\\Tessaly\\update\\cvupdate.exe"), "C:\\Tessaly\\update\\");
    EXPECT_EQ(DirectoryWithSeparator("/opt/t/cvupdate"), "/opt/t/");
    EXPECT_EQ(DirectoryWithSeparator("cvupdate"), "");
}

}  // namespace
}  // namespace quillax
