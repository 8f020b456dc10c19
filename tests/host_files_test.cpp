// Files replaced on the real file system: whole or not at all, never more
// readable than the file they replace, through symbolic links, and with
// nothing left beside them.
#include "platform/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sysfile_harness.h"

namespace tavrin::testing {
namespace {

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(ReplaceHostFile, KeepsPermissionsAndFollowsLinks) {
    const mode_t mask = umask(022);
    struct Case {
        const char* what;
        mode_t before;  // 0: no file there yet
        mode_t after;
    };
    const Case cases[] = {
        {"a private file stays private", 0600, 0600},
        {"a file others may read stays so", 0644, 0644},
        {"a read-only file of the user's", 0400, 0400},
        {"a new file gets the umask's mode", 0, 0644},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir.path("D.SYS");
        if (c.before != 0) {
            write_file(path, "old");
            ASSERT_EQ(chmod(path.c_str(), c.before), 0);
        }
        std::string error;
        ASSERT_TRUE(replace_host_file(path, "new bytes", error)) << c.what << ": " << error;
        EXPECT_EQ(read_file(path), "new bytes") << c.what;
        EXPECT_EQ(mode_of(path), c.after) << c.what;
        EXPECT_EQ(dir.files(), std::vector<std::string>{"D.SYS"}) << c.what;
    }
    umask(mask);
}

TEST(ReplaceHostFile, ALinkKeepsPointingAtTheNewContents) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.path("data").c_str(), 0755), 0);
    const std::string target = dir.path("data/REAL.SYS");
    write_file(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(symlink("data/REAL.SYS", dir.path("LINK.SYS").c_str()), 0);
    std::string error;
    ASSERT_TRUE(replace_host_file(dir.path("LINK.SYS"), "new", error)) << error;
    struct stat st {};
    ASSERT_EQ(lstat(dir.path("LINK.SYS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"LINK.SYS", "data"}));
}

// Bytes written in many pieces, more than a buffer holds, reach the file
// only on commit; given up before (a failure midway), the file is as it
// was, or still absent, and nothing is left beside it.
TEST(ReplaceHostFile, NothingChangesWithoutACommit) {
    std::string bytes;
    for (int i = 0; bytes.size() < 300000; ++i) bytes += std::to_string(i) + ",";
    const struct {
        const char* what;
        const char* before;  // null: no file there yet
        bool commit;
    } cases[] = {
        {"committed", "old", true},
        {"given up", "old", false},
        {"given up, no file before", nullptr, false},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string path = dir.path("D.csv");
        if (c.before != nullptr) write_file(path, c.before);
        {
            HostFileReplacement file(path);
            std::string error;
            ASSERT_TRUE(file.open(error)) << c.what << ": " << error;
            for (std::size_t at = 0; at < bytes.size(); at += 1000) {
                ASSERT_TRUE(
                    file.write(bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at)));
            }
            if (c.commit) {
                ASSERT_TRUE(file.commit(error)) << c.what << ": " << error;
            }
        }
        const std::string expected = c.commit ? bytes : c.before != nullptr ? c.before : "";
        EXPECT_TRUE(read_file(path) == expected) << c.what;
        EXPECT_EQ(dir.files(), c.commit || c.before != nullptr ? std::vector<std::string>{"D.csv"}
                                                               : std::vector<std::string>{})
            << c.what;
    }
}

}  // namespace
}  // namespace tavrin::testing
