// Replacing a file: while the new content is written the folder shows no
// trace of it (where unnamed files exist), giving up leaves nothing, and the
// new file keeps the old one's permissions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AtomicFile.h"

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "norrith-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::ofstream(dir / "out") << "old";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Content() const {
        std::ostringstream s;
        s << std::ifstream(dir / "out").rdbuf();
        return s.str();
    }

    fs::path dir;
};

TEST_P(AtomicFileTest, CommitReplacesAndDroppingLeavesNothing) {
    const bool unnamed = GetParam();
    fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_write);
    {
        cli::AtomicFile file((dir / "out").string(), unnamed);
        if (unnamed && !file.IsUnnamed()) GTEST_SKIP() << "no unnamed files on " << dir;
        std::fputs("new", file.Stream());
        std::fflush(file.Stream());
        // An unnamed file leaves nothing for a kill to strand.
        EXPECT_EQ(Names().size(), unnamed ? 1u : 2u);
        file.Commit();
    }
    EXPECT_EQ(Content(), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"out"});
    EXPECT_EQ(fs::status(dir / "out").permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << "a private file stays private";

    {
        cli::AtomicFile file((dir / "out").string(), unnamed);
        std::fputs("abandoned", file.Stream());
    }
    EXPECT_EQ(Content(), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"out"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, AtomicFileTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Unnamed" : "HiddenName"; });

}  // namespace
