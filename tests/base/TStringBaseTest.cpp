/*
 * Checks how TStringBase shares and replaces its text, mostly by comparing c_str() addresses:
 * equal addresses mean one shared representation, different ones a separate buffer. Copies share
 * until one is assigned, a sole owner writes into its existing room when the text fits, and empty
 * strings use one common representation.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/TStringBase.h"

using WBASELIB::TStringBase;

namespace {

TEST(TStringBase, EmptyStringsShareOneRepresentation) {
  TStringBase<char> a, b(""), c(static_cast<const char*>(nullptr));
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_EQ(a.c_str(), c.c_str());
  EXPECT_STREQ(a.c_str(), "");
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(TStringBase, AssigningToASharedStringLeavesTheCopyAlone) {
  TStringBase<char> s("hello");
  TStringBase<char> copy(s);
  EXPECT_EQ(copy.c_str(), s.c_str());  // shared, not copied
  const char* shared = s.c_str();
  s = "hi";
  EXPECT_STREQ(s.c_str(), "hi");
  EXPECT_EQ(s.GetLength(), 2);
  // Two characters still get room for 32, while the 40 characters in the next test get exactly 40.
  EXPECT_EQ(s.GetCapacity(), 32);
  // The copy keeps the old representation alive, so its address cannot have been reused for the
  // new one.
  EXPECT_NE(s.c_str(), shared);
  EXPECT_STREQ(copy.c_str(), "hello");
  EXPECT_EQ(copy.GetLength(), 5);
}

TEST(TStringBase, SoleOwnerReusesItsRoom) {
  TStringBase<char> s("hello");
  const char* before = s.c_str();
  s = "world!";
  EXPECT_EQ(s.c_str(), before);
  EXPECT_STREQ(s.c_str(), "world!");
  const std::string longText(40, 'x');
  s = longText.c_str();  // beyond the capacity: a new representation
  EXPECT_EQ(s.GetCapacity(), 40);
  EXPECT_EQ(std::string(s.c_str()), longText);
  s = "";
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.c_str(), TStringBase<char>().c_str());
}

TEST(TStringBase, AssigningItsOwnTextIsSafe) {
  const std::string longText(40, 'y');
  TStringBase<char> s(longText.c_str());
  // Source and target overlap in one buffer; the last 40 - 30 = 10 characters move to its front.
  s = s.c_str() + 30;  // in place
  EXPECT_STREQ(s.c_str(), "yyyyyyyyyy");
  TStringBase<char> t(longText.c_str());
  TStringBase<char> copy(t);
  t = copy.c_str() + 35;  // from the shared representation being given up
  EXPECT_STREQ(t.c_str(), "yyyyy");
  t = t;
  EXPECT_STREQ(t.c_str(), "yyyyy");
}

TEST(TStringBase, CopiesOnManyThreads) {
  TStringBase<char> source("shared text");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&source] {
      for (int k = 0; k < 2000; ++k) {
        TStringBase<char> copy(source);
        TStringBase<char> empty;
        // Drops the reference to the source's text and takes one on the common empty
        // representation, so the threads contend on both counts.
        copy = empty;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_STREQ(source.c_str(), "shared text");
}

}  // namespace
