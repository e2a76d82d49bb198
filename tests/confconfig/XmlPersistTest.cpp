// The XML settings file: its layout on disk, both key forms, the kept-aside broken file
// and the limits of names and values.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/XmlPersist.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

using testsupport::ReadFile;
using testsupport::ShellOutput;
using testsupport::WriteFile;

TEST(XmlPersist, OpeningAMissingFileCreatesItWithDeclarationAndRoot) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  CXmlPersist xml;
  ASSERT_TRUE(xml.Open(path.c_str()));
  EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root />\n");
  EXPECT_FALSE(xml.FindSection("Missing"));
  xml.Close();
  EXPECT_EQ(ReadFile(path).find("Missing"), std::string::npos);
}

TEST(XmlPersist, KeysAreChildElementsAndValuesKeepMarkupUtf8AndLength) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  const std::string markup = "a<b>&\"c\" 'ü' \xE6\x97\xA5";
  const std::string longValue(300, 'v');
  {
    CXmlPersist xml;
    ASSERT_TRUE(xml.Open(path.c_str()));
    ASSERT_TRUE(xml.OpenSection("Sec"));
    xml.WriteString("Markup", markup.c_str());
    xml.WriteString("Long", longValue.c_str());
    xml.WriteInt("Number", -42);
    ASSERT_TRUE(xml.CloseSection());
  }
  EXPECT_EQ(ShellOutput("xmllint --xpath 'string(/Root/Sec/Markup)' '" + path + "'"), markup + "\n");
  EXPECT_EQ(ShellOutput("xmlstarlet sel -t -v '/Root/Sec/Number' '" + path + "'"), "-42");
  CXmlPersist xml;
  ASSERT_TRUE(xml.Open(path.c_str()));
  ASSERT_TRUE(xml.FindSection("Sec"));
  std::string value;
  ASSERT_TRUE(xml.ReadString("Markup", &value));
  EXPECT_EQ(value, markup);
  ASSERT_TRUE(xml.ReadString("Long", &value));
  EXPECT_EQ(value, longValue);
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_TRUE(xml.ReadValue("Long", buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "vvvvvvv");
  int number = 0;
  ASSERT_TRUE(xml.ReadInt("Number", &number));
  EXPECT_EQ(number, -42);
  EXPECT_FALSE(xml.ReadString("Absent", &value));
}

TEST(XmlPersist, KeysWrittenAsAttributesByOlderFilesAreRead) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  WriteFile(path, "<?xml version=\"1.0\"?><Root><Sec Name=\"attr\" Both=\"old\"><Both>new</Both></Sec></Root>");
  CXmlPersist xml;
  ASSERT_TRUE(xml.Open(path.c_str()));
  ASSERT_TRUE(xml.FindSection("Sec"));
  std::string value;
  ASSERT_TRUE(xml.ReadString("Name", &value));
  EXPECT_EQ(value, "attr");
  ASSERT_TRUE(xml.ReadString("Both", &value));
  EXPECT_EQ(value, "new");
}

TEST(XmlPersist, NamesOverTheLimitAreRefusedNotCut) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  CXmlPersist xml;
  ASSERT_TRUE(xml.Open(path.c_str()));
  const std::string longName(256, 'k');
  EXPECT_FALSE(xml.OpenSection(longName.c_str()));
  ASSERT_TRUE(xml.OpenSection("Sec"));
  EXPECT_FALSE(xml.WriteString(longName.c_str(), "v"));
  EXPECT_TRUE(xml.WriteString(std::string(255, 'k').c_str(), "v"));
}

TEST(XmlPersist, AFileDeeperThan255BytesOpensAndSaves) {
  testsupport::TempDir dir;
  std::string folder = dir.path();
  for (int i = 0; i < 5; ++i) folder += "/" + std::string(60, char('a' + i));
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::string path = folder + "/settings.xml";
  ASSERT_GT(path.size(), 300u);
  {
    CXmlPersist xml;
    ASSERT_TRUE(xml.Open(path.c_str()));
    ASSERT_TRUE(xml.OpenSection("Sec"));
    xml.WriteString("K", "deep");
    EXPECT_TRUE(xml.CloseSection());
  }
  EXPECT_EQ(ShellOutput("xmllint --xpath 'string(/Root/Sec/K)' '" + path + "'"), "deep\n");
}

TEST(XmlPersist, ABrokenFileIsKeptAsideOneGenerationDeep) {
  testsupport::TempDir dir;
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  const std::string path = dir / "settings.xml";
  for (const std::string& broken : {std::string("<Root><A>"), std::string("second & broken")}) {
    WriteFile(path, broken);
    CXmlPersist xml;
    ASSERT_TRUE(xml.Open(path.c_str()));
    EXPECT_EQ(ReadFile(path + ".bad"), broken);
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root />\n");
  }
  EXPECT_EQ(log.CountContaining("kept as " + path + ".bad"), 2u);
  meetingcore::SetCoreLog(nullptr);
}

TEST(XmlPersist, ABatchSavesOnceAtItsEnd) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  CXmlPersist xml;
  ASSERT_TRUE(xml.Open(path.c_str()));
  const std::string empty = ReadFile(path);
  xml.BeginBatch();
  for (const char* section : {"A", "B", "C"}) {
    ASSERT_TRUE(xml.OpenSection(section));
    xml.WriteString("K", section);
    EXPECT_TRUE(xml.CloseSection());
    EXPECT_EQ(ReadFile(path), empty);
  }
  EXPECT_TRUE(xml.EndBatch());
  EXPECT_EQ(ShellOutput("xmllint --xpath 'string(/Root/C/K)' '" + path + "'"), "C\n");
}

TEST(XmlPersist, AFileThatCannotBeReadIsLeftAloneNotReplaced) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  const std::string kept = "<Root><Sec><K>v</K></Sec></Root>";
  WriteFile(path, kept);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  // Root reads every file, so the open runs in a child without that power.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(10);
    CXmlPersist xml;
    if (xml.Open(path.c_str())) _exit(11);
    if (access((path + ".bad").c_str(), F_OK) == 0) _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  chmod(path.c_str(), 0600);
  EXPECT_EQ(ReadFile(path), kept);
}

TEST(XmlPersist, ASectionOpenedOnAFreshFileIsSavedWhenItCloses) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  CXmlPersist xml;
  ASSERT_TRUE(xml.Open(path.c_str()));
  ASSERT_TRUE(xml.OpenSection("Video0"));
  ASSERT_TRUE(xml.CloseSection());
  EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root>\n    <Video0 />\n</Root>\n");
  EXPECT_EQ(ShellOutput("xmlstarlet sel -t -v 'count(/Root/Video0)' '" + path + "'"), "1");
}

TEST(XmlPersist, SavesReplaceTheFileWholeWithMode0600) {
  testsupport::TempDir dir;
  const std::string path = dir / "settings.xml";
  WriteFile(path, "<?xml version=\"1.0\"?><Root><Sec><K>old</K></Sec></Root>");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  {
    CXmlPersist xml;
    ASSERT_TRUE(xml.Open(path.c_str()));
    ASSERT_TRUE(xml.OpenSection("Sec"));
    ASSERT_TRUE(xml.WriteString("K", "new"));
    ASSERT_TRUE(xml.CloseSection());
  }
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old one
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  EXPECT_EQ(ShellOutput("xmllint --xpath 'string(/Root/Sec/K)' '" + path + "'"), "new\n");
  // Nothing of the temporary file stays beside it.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);

  const std::string fresh = dir / "fresh.xml";
  CXmlPersist xml;
  ASSERT_TRUE(xml.Open(fresh.c_str()));
  struct stat created {};
  ASSERT_EQ(stat(fresh.c_str(), &created), 0);
  EXPECT_EQ(created.st_mode & 0777, 0600u);
}
