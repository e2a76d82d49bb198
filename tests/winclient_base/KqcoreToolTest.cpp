// kqcore config encrypt and decrypt, as later work makes its configurations.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/kqcore/writer/ConfigKey.h"

namespace {

TEST(KqcoreTool, EncryptThenDecryptGivesTheXmlBackByteForByte) {
  testsupport::TempDir dir;
  // A fixed seed gives the same document in every run, so a failure can be repeated.
  std::mt19937 rng(5);
  // The first line ends in \r\n and the others in \n, so a tool that evened out line endings would
  // fail the comparison at the end.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\n";
  for (int i = 0; i < 3000; ++i) xml += "  <Item" + std::to_string(i) + ">" + std::to_string(rng()) + "</Item" + std::to_string(i) + ">\n";
  // The name holds a three-byte UTF-8 character, which has to come back as the same bytes.
  xml += "  <Name>\xE6\xB5\x8B</Name>\n</root>";  // no final newline
  testsupport::WriteFile(dir / "plain.xml", xml);
  const std::string tool = KQCORE_PATH;
  ASSERT_EQ(testsupport::Shell(tool + " config encrypt " + (dir / "plain.xml") + " " + (dir / "out.data")), 0);
  EXPECT_NE(testsupport::ReadFile(dir / "out.data").find("Item"), 0u);
  // decrypt writes the document to standard output, so the shell redirects it to a file for
  // comparison.
  EXPECT_EQ(testsupport::Shell(tool + " config decrypt " + (dir / "out.data") + " > " + (dir / "back.xml")), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "back.xml"), xml);
}

TEST(KqcoreTool, RefusesWhatItCannotRead) {
  testsupport::TempDir dir;
  const std::string tool = KQCORE_PATH;
  testsupport::WriteFile(dir / "junk.data", std::string(64, 'j'));
  testsupport::WriteFile(dir / "empty.xml", "");
  // Input that cannot be used gives status 1, be it junk, a missing file or an empty document. A
  // config command without an action gives 2.
  EXPECT_EQ(testsupport::Shell(tool + " config decrypt " + (dir / "junk.data") + " 2>/dev/null"), 1);
  EXPECT_EQ(testsupport::Shell(tool + " config decrypt " + (dir / "none.data") + " 2>/dev/null"), 1);
  EXPECT_EQ(testsupport::Shell(tool + " config encrypt " + (dir / "empty.xml") + " " + (dir / "o.data") + " 2>/dev/null"), 1);
  EXPECT_EQ(testsupport::Shell(tool + " config 2>/dev/null"), 2);
}

// --key names the key file; a key that is not this build's, or that others may read,
// writes nothing.
TEST(KqcoreTool, SignsWithTheKeyFileItIsGiven) {
  testsupport::TempDir dir;
  const std::string tool = KQCORE_PATH;
  const std::string xml = "<root><ProductName>Corvalink</ProductName></root>";
  testsupport::WriteFile(dir / "plain.xml", xml);
  // Under umask 077 the copy is closed to group and others. Without it the key could be refused
  // for its permissions, and the signing below would fail for the wrong reason.
  ASSERT_EQ(testsupport::Shell("umask 077 && cp " + std::string(kqcore::BuildConfigKeyPath()) + " " + (dir / "build.pem")),
            0);
  // This is a well-formed RSA key that only its owner can read, so the one reason to refuse it is
  // that it is a different key.
  ASSERT_EQ(testsupport::Shell("umask 077 && openssl genrsa -3 -out " + (dir / "other.pem") + " 1024 2>/dev/null"), 0);
  // This is the right key with mode 644, so only its permissions can get it refused.
  ASSERT_EQ(testsupport::Shell("cp " + (dir / "build.pem") + " " + (dir / "open.pem") + " && chmod 644 " +
                               (dir / "open.pem")),
            0);

  ASSERT_EQ(testsupport::Shell(tool + " config encrypt --key " + (dir / "build.pem") + " " + (dir / "plain.xml") + " " +
                               (dir / "a.data")),
            0);
  EXPECT_EQ(testsupport::ShellOutput(tool + " config decrypt " + (dir / "a.data")), xml);
  // The three names stand for a different key, a key others may read and a file that does not
  // exist.
  for (const char* key : {"other.pem", "open.pem", "missing.pem"}) {
    EXPECT_EQ(testsupport::Shell(tool + " config encrypt --key " + (dir / key) + " " + (dir / "plain.xml") + " " +
                                 (dir / "b.data") + " 2>/dev/null"),
              1)
        << key;
    // All three runs aim at the same b.data, so output left by any of them would show up here.
    EXPECT_EQ(testsupport::ReadFile(dir / "b.data"), "") << key;
  }
}

}  // namespace
