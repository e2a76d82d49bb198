// Compression and decompression of sub files, checked against the gzip and pigz
// programs as independent peers.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/filetransfer/OwnerQueue.h"
#include "filetransfer/CFileDecryptThread.h"
#include "filetransfer/CFileEncryptThread.h"
#include "tests/support/TempDir.h"

namespace {

using filetest::OwnerQueue;

using testsupport::ReadFile;
using testsupport::Shell;
using testsupport::TempDir;
using testsupport::WriteFile;

// Throws if the file is missing, which fails the test that called it.
uint64_t SizeOf(const std::string& path) { return uint64_t(std::filesystem::file_size(path)); }

// Masks to all mode bits, including set-id and sticky, so a comparison with 0600 also fails on an
// unexpected special bit.
std::filesystem::perms Perms(const std::string& path) {
  return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

// size is the result expected from EncryptFile: the source's bytes, not the length of the
// compressed copy. An empty blocks list leaves the reads unchecked.
struct SourceCase {
  const char* name;
  std::string make;  // shell command writing the file named by $F
  uint64_t size;
  std::vector<uint32_t> blocks;  // expected reads, when checked
};

TEST(FileCompression, CompressedCopiesPassGzipAndGiveBackTheSource) {
  // Several megabytes pass zlib's buffers and the 32 KiB steps many times over; a larger
  // file shows nothing more (sizes and sums are 64-bit) and only costs time.
  const uint64_t mb4 = 4ull * 1024 * 1024;
  // The 70,000 bytes show the read step: 32768 + 32768 + 4464, the last read taking what remains.
  const std::vector<SourceCase> cases = {
      {"1 byte", "printf x > \"$F\"", 1, {1}},
      {"70,000 random bytes", "head -c 70000 /dev/urandom > \"$F\"", 70000, {32768, 32768, 4464}},
      {"4 MB of text", "seq 1 10000000 | head -c 4194304 > \"$F\"", mb4, {}},
      {"4 MB of random bytes", "head -c 4194304 /dev/urandom > \"$F\"", mb4, {}},
  };
  for (const SourceCase& c : cases) {
    TempDir dir;
    const std::string source = dir / "source";
    // The folder "send" does not exist yet; EncryptFile has to create it.
    const std::string copy = dir / "send/source.gz";
    ASSERT_EQ(Shell("F='" + source + "'; " + c.make), 0) << c.name;
    std::atomic<bool> stop{false};
    std::vector<uint32_t> blocks;
    EXPECT_EQ(CFileEncryptThread::EncryptFile(source, copy, stop, &blocks), c.size) << c.name;
    if (!c.blocks.empty()) {
      EXPECT_EQ(blocks, c.blocks) << c.name;
    }
    // Level 1: zlib marks the fastest levels with extra flags 4 in the gzip header.
    const std::string header = ReadFile(copy).substr(0, 10);
    // Must hold before header[8] is read below.
    ASSERT_EQ(header.size(), 10u) << c.name;
    EXPECT_EQ(uint8_t(header[8]), 4) << c.name;
    EXPECT_EQ(Shell("gzip -t '" + copy + "'"), 0) << c.name;
    // The pipe's status is that of cmp, which is 0 only when the expanded copy and the source
    // match byte for byte.
    EXPECT_EQ(Shell("zcat '" + copy + "' | cmp -s - '" + source + "'"), 0) << c.name;
  }
}

TEST(FileCompression, AnEmptyFileOrAMissingOneGivesNothing) {
  TempDir dir;
  WriteFile(dir / "empty", "");
  std::atomic<bool> stop{false};
  // 0 stands for failure here, and an empty source gives the same result as a missing one.
  EXPECT_EQ(CFileEncryptThread::EncryptFile(dir / "empty", dir / "empty.gz", stop), 0u);
  EXPECT_EQ(CFileEncryptThread::EncryptFile(dir / "missing", dir / "missing.gz", stop), 0u);
  // A failed task leaves no scratch file.
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.gz"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.gz"));
}

TEST(FileCompression, AStopBeforeTheFirstBlockWritesNoData) {
  TempDir dir;
  WriteFile(dir / "source", std::string(100000, 'a'));
  // Set before the call, so not even the first 32 KiB are read; the result is 0 and the copy's
  // path stays empty, as for a failed task.
  std::atomic<bool> stop{true};
  std::vector<uint32_t> blocks;
  EXPECT_EQ(CFileEncryptThread::EncryptFile(dir / "source", dir / "source.gz", stop, &blocks), 0u);
  EXPECT_TRUE(blocks.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "source.gz"));
}

TEST(FileCompression, ScratchCopiesAreReadableByTheUserOnly) {
  TempDir dir;
  const std::string source = dir / "source";
  WriteFile(source, "some of the user's data");
  // The source is made readable by others on purpose: a copy that took over its mode would show
  // 0644 instead of 0600.
  std::filesystem::permissions(source, std::filesystem::perms(0644));
  std::atomic<bool> stop{false};
  // Both "tmp" and "Send" are missing, so the checks below cover each folder that is created on
  // the way.
  const std::string copy = dir / "tmp/Send/source.gz";
  ASSERT_GT(CFileEncryptThread::EncryptFile(source, copy, stop), 0u);
  EXPECT_EQ(Perms(copy), std::filesystem::perms(0600));
  EXPECT_EQ(Perms(dir / "tmp/Send"), std::filesystem::perms(0700));
  EXPECT_EQ(Perms(dir / "tmp"), std::filesystem::perms(0700));
  // An earlier scratch file of that name keeps nothing of its mode.
  WriteFile(dir / "old", "old");
  std::filesystem::permissions(dir / "old", std::filesystem::perms(0666));
  // Opening an existing file for writing leaves its mode alone, so a plain overwrite would stay
  // 0666; the copy has to set or recreate it.
  ASSERT_TRUE(CFileDecryptThread::CopyFileEx(source.c_str(), (dir / "old").c_str()));
  EXPECT_EQ(Perms(dir / "old"), std::filesystem::perms(0600));
  EXPECT_EQ(ReadFile(dir / "old"), "some of the user's data");
}

// The command runs with $S already holding 300,000 random bytes. It may replace them, as the text
// cases do, but must leave $S as the content expected after decompression.
struct DecompressCase {
  const char* name;
  std::string make;  // writes the received file $R from the source $S
};

TEST(FileDecompression, GzipAndPigzOutputDecompressesToTheSource) {
  // The last case is no gzip stream at all: such a file has to arrive unchanged instead of
  // failing.
  const std::vector<DecompressCase> cases = {
      {"gzip -1 of random bytes", "gzip -1 -c \"$S\" > \"$R\""},
      {"pigz -9 of random bytes", "pigz -9 -c \"$S\" > \"$R\""},
      {"gzip -1 of text", "seq 1 200000 > \"$S\"; gzip -1 -c \"$S\" > \"$R\""},
      {"pigz -9 of text", "seq 1 200000 > \"$S\"; pigz -9 -c \"$S\" > \"$R\""},
      {"a plain file flagged compressed", "cp \"$S\" \"$R\""},
  };
  for (const DecompressCase& c : cases) {
    TempDir dir;
    const std::string source = dir / "source";
    const std::string received = dir / "files/report.pdf";
    const std::string scratch = dir / "tmp/Receive/report.pdf";
    // The scratch folder is made here because the shell command itself writes the received stream
    // into it.
    ASSERT_EQ(Shell("mkdir -p '" + dir.path() + "/files' '" + dir.path() + "/tmp/Receive'; S='" + source + "'; R='" +
                    scratch + "'; head -c 300000 /dev/urandom > \"$S\"; " + c.make),
              0)
        << c.name;
    EXPECT_EQ(CFileDecryptThread::DecryptFileEx(scratch.c_str(), received.c_str()), SizeOf(source)) << c.name;
    // Compared inside EXPECT_TRUE so that a failure does not print hundreds of kilobytes.
    EXPECT_TRUE(ReadFile(received) == ReadFile(source)) << c.name;
    // The scratch file is used up by the call.
    EXPECT_FALSE(std::filesystem::exists(scratch)) << c.name;
    // Nothing is left beside the received file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "files"), {}), 1) << c.name;
  }
}

TEST(FileDecompression, ACorruptStreamFailsAndLeavesTheSubFilesPathAsItWas) {
  // Each stream breaks at a different point. Overwriting 100000 to 100003 damages the data. The
  // trailer ends with the length, low byte first: 300,000 is 0x000493E0, so setting its last byte
  // to 1 claims 16,777,216 bytes more. An empty file's stream is valid but expands to nothing,
  // which also counts as failure.
  const std::vector<DecompressCase> cases = {
      {"truncated gzip", "gzip -1 -c \"$S\" | head -c 150000 > \"$R\""},
      {"a byte changed in the middle", "gzip -1 -c \"$S\" > \"$R\"; printf '\\377\\377\\377\\377' | "
                                       "dd of=\"$R\" bs=1 seek=100000 conv=notrunc status=none"},
      {"a wrong length in the trailer", "gzip -1 -c \"$S\" > \"$R\"; sz=$(stat -c %s \"$R\"); printf '\\1' | "
                                        "dd of=\"$R\" bs=1 seek=$((sz-1)) conv=notrunc status=none"},
      {"gzip of an empty file", ": > \"$S\"; gzip -1 -c \"$S\" > \"$R\""},
  };
  for (const DecompressCase& c : cases) {
    TempDir dir;
    const std::string source = dir / "source";
    const std::string received = dir / "received";
    const std::string scratch = dir / "tmp/received";
    ASSERT_EQ(Shell("mkdir -p '" + dir.path() + "/tmp'; echo kept > '" + received + "'; S='" + source + "'; R='" +
                    scratch + "'; head -c 300000 /dev/urandom > \"$S\"; " + c.make),
              0)
        << c.name;
    EXPECT_EQ(CFileDecryptThread::DecryptFileEx(scratch.c_str(), received.c_str()), 0u) << c.name;
    // The file already at the target keeps its content, so a stream must be known to be good
    // before the target is replaced.
    EXPECT_EQ(ReadFile(received), "kept\n") << c.name;
    // The scratch file goes on failure as well as on success.
    EXPECT_FALSE(std::filesystem::exists(scratch)) << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3) << c.name;  // source, received, tmp
  }
}


// The same work through the task threads. Results arrive on the owner's queue as strings whose
// first three parts are the message number given to Start, 0 for success or 1 for failure, and the
// task's index.
TEST(FileTaskThreads, CompressionAndDecompressionTasksReportTheirResults) {
  TempDir dir;
  OwnerQueue owner;
  WriteFile(dir / "a", std::string(70000, 'a'));
  WriteFile(dir / "empty", "");
  CFileEncryptThread encrypt;
  encrypt.SetOwnerQueue(&owner.pool, &owner.queue, 0);
  // Both tasks are queued before the thread starts, and the results are expected in that order.
  encrypt.AddTask(0, dir / "a", dir / "send/a", -1);
  encrypt.AddTask(1, dir / "empty", dir / "send/empty", -1);
  ASSERT_TRUE(encrypt.Start(203));
  EXPECT_EQ(owner.Next(), "203/0/0/0");
  EXPECT_EQ(owner.Next(), "203/1/1/0");  // an empty input is a failed task
  encrypt.Stop();
  EXPECT_FALSE(std::filesystem::exists(dir / "send/empty"));

  // The streams as received into the scratch folder; the sub files' paths get only
  // what expands whole.
  ASSERT_EQ(Shell("mkdir -p '" + dir / "recv" + "'; cp '" + dir / "send/a" + "' '" + dir / "recv/a" + "'; head -c 30 '" +
                  dir / "send/a" + "' > '" + dir / "recv/cut" + "'; echo before > '" + dir / "cut.received" + "'"),
            0);
  // The content before the run, to compare with afterwards; the 30 bytes of "cut" hold the
  // stream's header and little more, with no trailer.
  const std::string cut = ReadFile(dir / "cut.received");
  CFileDecryptThread decrypt;
  decrypt.SetOwnerQueue(&owner.pool, &owner.queue, 0);
  // Indexes 4 and 5 differ from the compression tasks' 0 and 1, so the results below show that the
  // index given to AddTask is what comes back.
  decrypt.AddTask(4, dir / "recv/a", dir / "a.received", -1);
  decrypt.AddTask(5, dir / "recv/cut", dir / "cut.received", -1);
  ASSERT_TRUE(decrypt.Start(203));
  EXPECT_EQ(owner.Next(), "203/0/4/0");
  // The task before it succeeded and this one fails on its own; one bad stream says nothing about
  // the others.
  EXPECT_EQ(owner.Next(), "203/1/5/0");
  EXPECT_TRUE(ReadFile(dir / "a.received") == std::string(70000, 'a'));
  EXPECT_TRUE(ReadFile(dir / "cut.received") == cut);
}

}  // namespace
