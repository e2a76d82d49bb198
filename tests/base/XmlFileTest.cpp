// XML files as a user or another program may have left them: line ends made "\n" and the
// document named by its path as TinyXML's own loading does; a file that ends inside a
// UTF-8 sequence is parsed without reading past its text (the AddressSanitizer stage sees
// any such read); one that ends right after a "<" (TinyXML aborts) or nests too deep is
// refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/XmlFile.h"

namespace {

class XmlFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(mkdtemp(m_folder), nullptr); }
  void TearDown() override {
    std::remove(Path().c_str());
    rmdir(m_folder);
  }
  std::string Path() const { return std::string(m_folder) + "/file.xml"; }
  void Write(const std::string& bytes) {
    FILE* file = std::fopen(Path().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

 private:
  char m_folder[32] = "/tmp/xmlfile-test.XXXXXX";
};

TEST_F(XmlFile, ReadsAsTinyXmlLoadsWithLineEndsMadeNewLinesAndTheDocumentNamedByItsPath) {
  Write("<?xml version=\"1.0\"?>\r\n<root><a>one\r\ntwo\rthree</a></root>\r\n");
  TiXmlDocument document;
  TiXmlBase::SetCondenseWhiteSpace(false);
  const bool loaded = LoadXmlFile(&document, Path());
  TiXmlBase::SetCondenseWhiteSpace(true);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(std::string(document.Value()), Path()) << "SaveFile() without a name writes it back there";
  const TiXmlElement* a = document.FirstChildElement("root")->FirstChildElement("a");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->GetText(), "one\ntwo\nthree");
}

TEST_F(XmlFile, FilesTinyXmlWouldReadPastOrAbortOnAreRefused) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  const struct {
    const char* what;
    std::string bytes;
    bool refused;
  } cases[] = {
      {"ends inside a UTF-8 sequence", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<r>\xcd\xcd</r>\n   en\xe3", false},
      {"ends in a sequence inside a tag", "<r a=\"\xe3", true},
      {"ends in a sequence inside a text", "<r>\xe3", true},
      {"ends after a <", "<r></r>\n<", true},
      {"nests 300 deep", deep, true},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.bytes);
    TiXmlDocument document;
    EXPECT_EQ(LoadXmlFile(&document, Path()), !c.refused);
  }
  TiXmlDocument document;
  std::remove(Path().c_str());
  EXPECT_FALSE(LoadXmlFile(&document, Path())) << "no file";
  EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE) << "told from a file that does not parse";
}

}  // namespace
