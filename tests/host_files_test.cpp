// Files replaced on the real file system: whole or not at all, never more
// readable than the file they replace, through symbolic links, and with
// nothing left beside them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_files.h"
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

}  // namespace
}  // namespace tavrin::testing
