// The random pool: where a seed's digest lands, the stirring of every byte, and no pool
// file ever.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/TempDir.h"
#include "windows/client/base/CRandomGenerator.h"
#include "windows/client/base/MD5Variant.h"

namespace {

struct ScriptedDraws {
  uint32_t first;  // the draw that places the digest
  uint32_t rest;   // every stirring draw
  uint32_t calls = 0;
};

uint32_t DrawScripted(void* context) {
  auto* s = static_cast<ScriptedDraws*>(context);
  return s->calls++ == 0 ? s->first : s->rest;
}

TEST(CRandomGenerator, ASeedsDigestLandsWhereTheDrawPointsAndEveryByteIsStirred) {
  const uint32_t seed = 0x01020304;
  uint8_t digest[16];
  const uint8_t bytes[4] = {0x04, 0x03, 0x02, 0x01};
  MD5VariantDigest(bytes, 4, digest);
  // (draw ^ seed) & 1023 = 1016: the digest wraps round the end of the pool. Stirring
  // draws of 255 + 7 leave 7 on every byte.
  ScriptedDraws draws{(1016u ^ seed) & 1023u, 255u + 7u};
  WBASELIB::CRandomGenerator random(DrawScripted, &draws);
  random.Seed(seed);
  EXPECT_EQ(draws.calls, 1u + 1024u);
  EXPECT_EQ(random.SeedCount(), 1u);
  for (uint32_t i = 0; i < 1024; ++i) {
    uint8_t expected = 7;
    const uint32_t j = (i + 1024 - 1016) % 1024;
    if (j < 16) expected ^= digest[j];
    ASSERT_EQ(random.Pool()[i], expected) << i;
  }
}

TEST(CRandomGenerator, StirringTakesEachDrawModulo255) {
  ScriptedDraws draws{0, 254u};
  WBASELIB::CRandomGenerator random(DrawScripted, &draws);
  random.Seed(0);
  uint8_t once[1024];
  std::memcpy(once, random.Pool(), sizeof(once));
  draws = ScriptedDraws{0, 255u * 3};  // a multiple of 255 stirs nothing
  random.Seed(0);
  uint8_t digest[16];
  const uint8_t zero[4] = {};
  MD5VariantDigest(zero, 4, digest);
  for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(random.Pool()[i], uint8_t(once[i] ^ (i < 16 ? digest[i] : 0))) << i;
}

TEST(CRandomGenerator, Seeding1024TimesWritesNoFile) {
  testsupport::TempDir dir;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  {
    WBASELIB::CRandomGenerator random;
    for (uint32_t i = 0; i < 1024; ++i) random.Seed(i);
    EXPECT_EQ(random.SeedCount(), 1024u);
    EXPECT_EQ(random.SavePool(), 0);
    uint32_t nonZero = 0;
    for (uint32_t i = 0; i < 1024; ++i) nonZero += random.Pool()[i] != 0;
    EXPECT_GT(nonZero, 900u);
  }
  ASSERT_EQ(chdir(previous), 0);
  DIR* d = opendir(dir.path().c_str());
  ASSERT_NE(d, nullptr);
  int entries = 0;
  while (dirent* e = readdir(d)) entries += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
  closedir(d);
  EXPECT_EQ(entries, 0);
}

}  // namespace
