// Saves that fail are reported and never replace a file with a partial one; loads open
// only regular files, without waiting, and take a read error for an error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <set>
#include <thread>

#include "buffer_fixture.h"
#include "platform/backend.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

class FileIoTest : public BufferTest {
 protected:
  void SetUp() override {
    BufferTest::SetUp();
    ps.work_addr = ps.device_size;  // the HEX save writes the whole image
    for (uint32_t a = 0; a < ps.device_size; ++a) buffer_put_byte(a, static_cast<uint8_t>(a * 7));
  }

  // The names in the test directory: a save leaves no file of its own behind.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }

  static mode_t mode_of(const char* name) {
    struct stat st {};
    EXPECT_EQ(stat(name, &st), 0) << name;
    return st.st_mode & 07777;
  }

  // The save of the HEX or binary command under name (the command adds the extension).
  void save(bool hex, const char* name) {
    answer_prompts({name});
    hex ? hex_save() : bin_save();
  }
};

TEST_F(FileIoTest, ReplacedFileKeepsItsModeAndLinksStay) {
  for (bool hex : {false, true}) {
    SCOPED_TRACE(hex ? "hex" : "bin");
    const std::string ext = hex ? ".hex" : ".bin";
    const std::string expected = written(hex ? hex_write_image : bin_write_image);
    fs::create_directories("real");
    write_file("old" + ext, "old contents");
    chmod(("old" + ext).c_str(), 0640);
    write_file("real/target" + ext, "old contents");
    chmod(("real/target" + ext).c_str(), 0604);
    fs::create_symlink("real/target" + ext, "link" + ext);
    fs::create_symlink("real/new" + ext, "dangling" + ext);
    fs::create_symlink("/dev/null", "null" + ext);  // written directly; it cannot sync

    for (const char* name : {"old", "link", "dangling", "fresh", "null"}) save(hex, name);
    EXPECT_EQ(rig.vp.beeps, 0);
    EXPECT_TRUE(waits.empty()) << waits.front();
    EXPECT_EQ(read_file("old" + ext), expected);
    EXPECT_EQ(mode_of(("old" + ext).c_str()), 0640u);
    EXPECT_TRUE(fs::is_symlink("link" + ext));
    EXPECT_EQ(read_file("real/target" + ext), expected);
    EXPECT_EQ(mode_of(("real/target" + ext).c_str()), 0604u);
    EXPECT_TRUE(fs::is_symlink("dangling" + ext));
    EXPECT_EQ(read_file("real/new" + ext), expected);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(mode_of(("fresh" + ext).c_str()), 0666u & ~mask);
    EXPECT_EQ(fs::read_symlink("null" + ext), "/dev/null");
    EXPECT_EQ(entries(), (std::set<std::string>{"old" + ext, "link" + ext, "dangling" + ext,
                                                "fresh" + ext, "null" + ext, "real"}));
    for (const auto& e : fs::directory_iterator("real"))
      EXPECT_TRUE(e.path().filename() == "target" + ext || e.path().filename() == "new" + ext)
          << e.path();
    fs::remove_all("real");
    for (const char* n : {"old", "link", "dangling", "fresh", "null"}) fs::remove(n + ext);
  }
}

TEST_F(FileIoTest, FailedWriteIsReportedAndTheOldFileStays) {
  fs::create_symlink("/dev/full", "full.bin");
  fs::create_symlink("/dev/full", "full.hex");
  struct Case {
    bool hex;
    const char* name;
    rlim_t limit;  // 0: none
    const char* reason;
  };
  for (Case c : {Case{false, "full", 0, "No space left on device"},
                 Case{true, "full", 0, "No space left on device"},
                 Case{false, "img", 4096, "File too large"},
                 Case{true, "img", 4096, "File too large"}}) {
    const std::string file = std::string(c.name) + (c.hex ? ".hex" : ".bin");
    SCOPED_TRACE(file);
    waits.clear();
    rig.vp.beeps = 0;
    if (c.limit) write_file(file, "old contents");
    const auto before = entries();
    {
      std::optional<FileSizeLimit> limit;
      if (c.limit) limit.emplace(c.limit);
      save(c.hex, c.name);
    }
    EXPECT_EQ(rig.vp.beeps, 1);
    ASSERT_EQ(waits.size(), 1u);  // the report, then the save has ended
    EXPECT_NE(waits[0].find("ERROR"), std::string::npos) << waits[0];
    EXPECT_NE(waits[0].find(std::string(" Error writing file: ") + c.reason), std::string::npos)
        << waits[0];
    EXPECT_EQ(entries(), before);
    if (c.limit)
      EXPECT_EQ(read_file(file), "old contents");
    else
      EXPECT_EQ(fs::read_symlink(file), "/dev/full");
  }
}

TEST_F(FileIoTest, NamesThatCannotTakeTheSaveAreAskedAgain) {
  ASSERT_EQ(mkfifo("pipe.bin", 0644), 0);  // no reader: a write would wait for ever
  fs::create_directory("dir.bin");
  write_file("locked.bin", "old contents");
  chmod("locked.bin", 0444);  // refused for everyone, root included
  answer_prompts({"pipe", "dir", "locked", "img"});
  alarm(10);  // a save that waits for the FIFO's reader ends the test run
  bin_save();
  alarm(0);
  EXPECT_EQ(rig.vp.beeps, 0);
  EXPECT_TRUE(fs::is_fifo("pipe.bin"));
  EXPECT_TRUE(fs::is_directory("dir.bin"));
  const std::string image = written(bin_write_image);
  EXPECT_EQ(read_file("locked.bin"), "old contents");
  EXPECT_EQ(read_file("img.bin"), image);
  EXPECT_EQ(entries(), (std::set<std::string>{"locked.bin", "pipe.bin", "dir.bin", "img.bin"}));
}

// The board's own files, under the name typed or another (a link, ./), are refused
// with the reason and asked again; a name not theirs saves.
TEST_F(FileIoTest, TheTraceAndTheSocketFileAreNeverSavedOver) {
  write_file("s.bin", std::string(32768, '\x5A'));
  std::string error;
  platform::BackendOptions options;
  options.trace_file = "t.bin";
  options.socket_spec = "27C256:s.bin";
  ASSERT_TRUE(platform::backend_start(options, error)) << error;
  ASSERT_EQ(symlink("t.bin", "link.bin"), 0);
  const std::string trace_start = read_file("t.bin");
  // Each refusal is a box with the reason; the prompt then asks again (Esc ends it).
  const std::pair<const char*, const char*> refused[] = {
      {"t", "t.bin is the trace file: not saved"},
      {"./s", "./s.bin is the --socket file: not saved"},
      {"link", "link.bin is the trace file: not saved"},
  };
  for (const auto& [name, message] : refused) {
    waits.clear();
    answer_prompts({name});
    bin_save();
    ASSERT_FALSE(waits.empty()) << name;
    EXPECT_NE(waits[0].find(message), std::string::npos) << waits[0];
    EXPECT_NE(waits[0].find("ERROR"), std::string::npos) << waits[0];
  }
  save(false, "img");
  EXPECT_EQ(read_file("t.bin"), trace_start);
  EXPECT_EQ(read_file("s.bin"), std::string(32768, '\x5A'));
  EXPECT_EQ(read_file("img.bin"), written(bin_write_image));
  ASSERT_TRUE(platform::backend_stop(error)) << error;
  // Once the board is gone the names are free again.
  save(false, "t");
  EXPECT_EQ(read_file("t.bin"), written(bin_write_image));
}

TEST_F(FileIoTest, FifoWhoseReaderLeavesFailsTheSave) {
  resize(524288);  // far more than a pipe holds
  ASSERT_EQ(mkfifo("pipe.bin", 0644), 0);
  int reader = open("pipe.bin", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::thread leaver([reader] {
    pollfd p{reader, POLLIN, 0};
    char some[100];
    if (poll(&p, 1, 10000) == 1) (void)read(reader, some, sizeof some);
    close(reader);
  });
  save(false, "pipe");  // SIGPIPE's default action would end the test run here
  leaver.join();
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find(" Error writing file: Broken pipe"), std::string::npos) << waits[0];
  EXPECT_TRUE(fs::is_fifo("pipe.bin"));
}

TEST_F(FileIoTest, ListedNameThatIsNoLongerAFileLoadsNothing) {
  write_file("a.bin", "abc");
  rig.vp.push_key(platform::keys::Enter);
  bin_load();  // builds the list and loads a.bin
  ASSERT_EQ(ps.buffer_state_text, "a.bin");
  ps.buffer_state_text = "before";
  for (const char* kind : {"fifo", "directory"}) {
    SCOPED_TRACE(kind);
    waits.clear();
    fs::remove("a.bin");
    if (kind[0] == 'f')
      ASSERT_EQ(mkfifo("a.bin", 0644), 0);  // no writer: a plain open would wait for one
    else
      fs::create_directory("a.bin");
    rig.vp.push_key(platform::keys::Enter);
    alarm(10);  // a load that waits for the FIFO's writer ends the test run
    bin_load();
    alarm(0);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_NE(waits[0].find(" Not a regular file"), std::string::npos) << waits[0];
    EXPECT_EQ(ps.buffer_state_text, "before");
    EXPECT_EQ(ps.work_addr, 3u);
    EXPECT_EQ(image(4), std::string("abc\0", 4));
  }
}

TEST_F(FileIoTest, ReadErrorIsNotTheEndOfTheFile) {
  for (auto loader : {hex_load_from, srec_load_from, bin_load_from}) {
    waits.clear();
    ps.work_addr = 77;
    ps.buffer_state_text = "before";
    FILE* f = std::fopen(".", "r");  // opens, but every read fails with EISDIR
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(loader(f, "x"), 0);
    std::fclose(f);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_NE(waits[0].find(" Error reading file: Is a directory"), std::string::npos) << waits[0];
    EXPECT_EQ(ps.buffer_state_text, "before");
    EXPECT_EQ(ps.work_addr, 77u);
  }
}

}  // namespace
