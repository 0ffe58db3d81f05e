// The one file writer: what it permits and refuses, what it leaves behind when a write
// fails, and which names it takes for one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/file_writer.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

// Each test works inside an empty directory of its own, so it can use bare names, and a listing of
// that directory shows every stray file a write left behind.
class FileWriter : public ::testing::Test {
 protected:
  // Read when the fixture is constructed, before SetUp changes the working directory, so that
  // TearDown can go back.
  fs::path old_dir = fs::current_path();
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("file_writer_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  // Leaves the directory before deleting it, so the process is not left with a working directory
  // that no longer exists.
  void TearDown() override {
    fs::current_path(old_dir);
    fs::remove_all(dir);
  }
  static void put(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  static std::string get(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Follows symbolic links. If stat fails, the test is marked as failed and the caller gets a
  // zeroed structure.
  static struct stat stat_of(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat(name.c_str(), &st), 0) << name;
    return st;
  }
  // Lists the top level only, links under their own names; files inside a subdirectory do not
  // appear.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(FileWriter, RegularFilesAreReplacedWholeWithTheirModeAndLinksWrittenThrough) {
  put("old.bin", "old");
  chmod("old.bin", 0640);
  const ino_t old_inode = stat_of("old.bin").st_ino;
  fs::create_directory("real");
  put("real/target.bin", "old");
  fs::create_symlink("real/target.bin", "link.bin");
  // Its target does not exist yet: writing through the link must create real/later.bin and leave
  // the link a link.
  fs::create_symlink("real/later.bin", "dangling.bin");
  for (const char* name : {"old.bin", "link.bin", "dangling.bin", "fresh.bin"}) {
    SCOPED_TRACE(name);
    const platform::WriteResult r = platform::write_file(name, "new contents");
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(get(name), "new contents");
  }
  EXPECT_EQ(stat_of("old.bin").st_mode & 07777, 0640u);
  EXPECT_NE(stat_of("old.bin").st_ino, old_inode) << "a regular file is replaced by a complete new one";
  EXPECT_TRUE(fs::is_symlink("link.bin"));
  EXPECT_TRUE(fs::is_symlink("dangling.bin"));
  EXPECT_EQ(get("real/later.bin"), "new contents");
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the fresh file must have mode 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(stat_of("fresh.bin").st_mode & 0777, 0666u & ~mask);
  EXPECT_EQ(entries(), (std::set<std::string>{"old.bin", "real", "link.bin", "dangling.bin", "fresh.bin"}));
}

TEST_F(FileWriter, WhatTheShellWouldRefuseIsRefusedWithTheReason) {
  put("ro.bin", "old");
  chmod("ro.bin", 0444);  // for root too
  fs::create_directory("dir.bin");
  mkfifo("fifo.bin", 0644);  // nobody reads it: refused at once, never waited for
  struct Case {
    const char* name;
    const char* reason;
  };
  // Opening a fifo for writing can block until a reader comes. If that happened, the alarm would
  // end the process after 10 seconds instead of letting the test hang; alarm(0) cancels it.
  alarm(10);
  for (const Case& c : {Case{"ro.bin", "even for root"}, Case{"dir.bin", "Is a directory"},
                        Case{"fifo.bin", "No such device or address"},
                        Case{"missing/x.bin", "No such file or directory"}}) {
    SCOPED_TRACE(c.name);
    // The three ways to open a file for writing, a whole write, a begun write and an in-place log,
    // must refuse the same names with the same wording.
    for (int how = 0; how < 3; ++how) {
      platform::WriteResult r;
      if (how == 0) {
        r = platform::write_file(c.name, "new");
      } else if (how == 1) {
        platform::FileWrite w;
        r = w.begin(c.name);
      } else {
        bool created = false;
        EXPECT_LT(platform::open_in_place(c.name, platform::InPlace::Log, created, r), 0);
      }
      EXPECT_FALSE(r.ok());
      EXPECT_NE(r.message.find(std::string("cannot write ") + c.name + ": "), std::string::npos) << r.message;
      EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
    }
  }
  alarm(0);
  EXPECT_EQ(get("ro.bin"), "old");
  EXPECT_TRUE(fs::is_fifo("fifo.bin"));
  EXPECT_EQ(entries(), (std::set<std::string>{"ro.bin", "dir.bin", "fifo.bin"}));
}

TEST_F(FileWriter, AFailedWriteLeavesTheOldFileAndNothingNew) {
  put("old.bin", "old");
  // Every write to /dev/full fails with ENOSPC, which gives a full disk on demand. The link itself
  // must survive the failure.
  fs::create_symlink("/dev/full", "full.bin");
  const std::string big(100000, 'x');
  {
    // The 100000 bytes go well past 4096, so the write fails with EFBIG, once over an existing
    // file and once for a new name.
    FileSizeLimit limit(4096);
    for (const char* name : {"old.bin", "new.bin"}) {
      const platform::WriteResult r = platform::write_file(name, big);
      EXPECT_EQ(r.error, EFBIG) << name;
      EXPECT_NE(r.message.find(std::string(name) + ": File too large"), std::string::npos) << r.message;
    }
  }
  const platform::WriteResult r = platform::write_file("full.bin", "x");
  EXPECT_EQ(r.error, ENOSPC) << r.message;
  EXPECT_EQ(get("old.bin"), "old");
  EXPECT_EQ(entries(), (std::set<std::string>{"old.bin", "full.bin"}));
  // A write begun and never finished removes the file it made, and only that.
  {
    // Leaving the block destroys the unfinished write, and that is what removes the file. It
    // already exists under its final name after begin().
    platform::FileWrite w;
    ASSERT_TRUE(w.begin("begun.bin").ok());
    EXPECT_TRUE(fs::exists("begun.bin"));
  }
  {
    // The same with a file that was there before: giving up must leave it with its old contents.
    platform::FileWrite w;
    ASSERT_TRUE(w.begin("old.bin").ok());
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"old.bin", "full.bin"}));
  EXPECT_EQ(get("old.bin"), "old");
}

TEST_F(FileWriter, ALogIsEmptiedInPlaceAndAKeptFileKeepsItsContents) {
  put("log.vcd", "old log");
  const ino_t inode = stat_of("log.vcd").st_ino;
  // Starts as true so that the check below proves the call sets it to false for a file that
  // already existed.
  bool created = true;
  platform::WriteResult r;
  int fd = platform::open_in_place("log.vcd", platform::InPlace::Log, created, r);
  ASSERT_GE(fd, 0) << r.message;
  EXPECT_FALSE(created);
  ASSERT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(get("log.vcd"), "new");
  EXPECT_EQ(stat_of("log.vcd").st_ino, inode);

  put("chip.bin", "contents");
  fd = platform::open_in_place("chip.bin", platform::InPlace::Keep, created, r);
  // Asks for 16 bytes and gets the 8 of "contents": the file was not emptied, and reading starts
  // at its beginning.
  ASSERT_GE(fd, 0) << r.message;
  char got[16] = {};
  EXPECT_EQ(read(fd, got, sizeof got), 8);
  close(fd);
  fd = platform::open_in_place("made.bin", platform::InPlace::Keep, created, r);
  ASSERT_GE(fd, 0) << r.message;
  EXPECT_TRUE(created);
  // Called while the descriptor is still open, as it takes both the name and the descriptor of the
  // file just made.
  platform::remove_created("made.bin", fd);
  close(fd);
  EXPECT_FALSE(fs::exists("made.bin"));
  // Keep accepts regular files only, so a fifo is refused for its type, with another message than
  // the one a log gets.
  mkfifo("fifo.bin", 0644);
  EXPECT_LT(platform::open_in_place("fifo.bin", platform::InPlace::Keep, created, r), 0);
  EXPECT_NE(r.message.find("not a regular file"), std::string::npos) << r.message;
}

TEST_F(FileWriter, OneFileUnderTwoNamesIsOneFile) {
  put("img.hex", "x");
  fs::create_directory("sub");
  fs::create_symlink("img.hex", "link.hex");
  fs::create_hard_link("img.hex", "hard.hex");
  fs::create_symlink("later.bin", "dangling.bin");
  put("other.hex", "x");
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // x.bin, y.bin and later.bin do not exist, so they can only be matched by where their names
  // lead. /dev/null does not count as the same file even as itself.
  const Case cases[] = {
      {"img.hex", "./sub/../img.hex", true}, {"img.hex", "link.hex", true},
      {"img.hex", "hard.hex", true},         {"img.hex", "other.hex", false},
      {"x.bin", "./sub/../x.bin", true},     {"x.bin", "sub/x.bin", false},
      {"x.bin", "y.bin", false},             {"later.bin", "dangling.bin", true},
      {"img.hex", "x.bin", false},           {"/dev/null", "/dev/null", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::same_file(platform::file_key(c.a), platform::file_key(c.b)), c.same)
        << c.a << " / " << c.b;
  // "-" is the standard stream, the same file as its name under /dev.
  const int saved = dup(STDOUT_FILENO);
  const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  dup2(out, STDOUT_FILENO);
  // The results are stored and checked only after the restore; a failure message printed now would
  // end up in stdout.txt.
  const bool same_as_dev = platform::same_file(platform::file_key("-", STDOUT_FILENO), platform::file_key("/dev/stdout"));
  const bool same_as_name = platform::same_file(platform::file_key("-", STDOUT_FILENO), platform::file_key("stdout.txt"));
  // Without a descriptor, "-" is an ordinary file name and does not match the redirected output.
  const bool plain_name = platform::same_file(platform::file_key("-"), platform::file_key("stdout.txt"));
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(out);
  EXPECT_TRUE(same_as_dev);
  EXPECT_TRUE(same_as_name);
  EXPECT_FALSE(plain_name);
}

}  // namespace
