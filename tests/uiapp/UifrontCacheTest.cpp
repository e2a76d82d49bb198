// uifront cache: imports contacts from a file, searches, lists a department tree's
// members and sets a status, each printing rows as JSON; the sqlite3 program reads the
// same database file.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

namespace {

// Each command runs the program as a new process, so what one command leaves for the next can pass
// only through the files in the data directory. The tests then read the database with sqlite3 and
// not through the program.
class UifrontCache : public ::testing::Test {
 protected:
  // Standard error is joined to the output so that error messages can be searched as well. The
  // arguments go to the shell as they are, so callers must quote them for it.
  std::string Run(const std::string& arguments) {
    return testsupport::ShellOutput(std::string(UIFRONT_PATH) + " cache --data " + dir.path() + " --user 1234 " +
                                    arguments + " 2>&1");
  }
  testsupport::TempDir dir;
};

TEST_F(UifrontCache, ImportSearchDepartmentAndStatusPrintRowsAsJson) {
  // The rows carry an apostrophe, a percent sign and text outside ASCII. Users 2 and 3 have no
  // status, and the three sit in departments 10, 11 and 12.
  testsupport::WriteFile(dir / "contacts.json",
                         R"([{"userID":1,"deptID":10,"name":"alice","nickname":"小明","status":2},)"
                         R"({"userID":2,"deptID":11,"name":"bob","nickname":"O'Neil"},)"
                         R"({"userID":3,"deptID":12,"name":"carol","nickname":"50%"}])");
  // Department 11 lies under 10, and 12 is not in the tree.
  testsupport::WriteFile(dir / "tree.json", R"({"nodeId":10,"nextNodes":[{"nodeId":11}]})");
  const std::string imported = Run("import " + (dir / "contacts.json"));
  // The file gives no sortID, so the printed 0 is the model's initial value.
  EXPECT_NE(imported.find(R"("userID":1,"deptID":10,"sortID":0,"name":"alice","nickname":"小明")"), std::string::npos)
      << imported;
  EXPECT_EQ(testsupport::ShellOutput("sqlite3 -readonly " + (dir / "webcache.db") +
                                     " 'SELECT userID, nickname FROM BLDBTableContacts_1234'"),
            "1|小明\n2|O'Neil\n3|50%\n");
  // A lone apostrophe must be searched for as text, so it finds O'Neil and not 小明.
  const std::string quote = Run("search \"'\"");
  EXPECT_NE(quote.find(R"("userID":2)"), std::string::npos) << quote;
  EXPECT_EQ(quote.find(R"("userID":1)"), std::string::npos) << quote;
  // Run as SQL, this condition would match every contact. Taken as text it matches none.
  EXPECT_EQ(Run("search \"x' OR '1'='1\""), "[]\n");
  const std::string dept = Run("dept " + (dir / "tree.json"));
  // Users 1 and 2 are in departments 10 and 11 of the tree; user 3 in 12 must be left out.
  EXPECT_NE(dept.find(R"("userID":1)"), std::string::npos) << dept;
  EXPECT_NE(dept.find(R"("userID":2)"), std::string::npos) << dept;
  EXPECT_EQ(dept.find(R"("userID":3)"), std::string::npos) << dept;
  const std::string status = Run("status 3 1");
  EXPECT_NE(status.find(R"("status":1)"), std::string::npos) << status;
  EXPECT_EQ(testsupport::ShellOutput("sqlite3 -readonly " + (dir / "webcache.db") +
                                     " 'SELECT status FROM BLDBTableContacts_1234 WHERE userID = 3'"),
            "1\n");
  EXPECT_NE(Run("import " + (dir / "missing.json")).find("not a JSON file"), std::string::npos);
  // Numbers that are not whole integers are refused, the row left as it was.
  EXPECT_NE(Run("status 3x 2").find("is not an integer"), std::string::npos);
  EXPECT_NE(Run("status 3 two").find("is not an integer"), std::string::npos);
  // Built without Run, which always passes user 1234, because here the user number itself is the
  // bad value.
  EXPECT_NE(testsupport::ShellOutput(std::string(UIFRONT_PATH) + " cache --data " + dir.path() +
                                     " --user 12ab search a 2>&1")
                .find("is not an integer"),
            std::string::npos);
  // Reading just the leading digits of 3x would have set the status to 2.
  EXPECT_EQ(testsupport::ShellOutput("sqlite3 -readonly " + (dir / "webcache.db") +
                                     " 'SELECT status FROM BLDBTableContacts_1234 WHERE userID = 3'"),
            "1\n");
}

}  // namespace
