/*
 * Checks the pooled buffer allocator: which size class serves a request, what is refused, how many
 * buffers a refill makes and what state a reused buffer is in. Tests take a buffer with Alloc and
 * hand it back with Release, which puts it in the pool again while the pool exists and frees it
 * afterwards. Buffers made or left alive are found through the static live object count of
 * CFrameBaseObject. The last test uses the allocator of a started framework from eight threads and
 * then tears everything down, its own reference first and the framework second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "FrameLogCapture.h"
#include "gantrel/framework/framework.h"
#include "gantrel/framework/memoryallocator.h"

using namespace frametest;
using FRAMEWORKSDK::CFrameBaseObject;

namespace {

// The framework's own settings.
std::unique_ptr<CMemoryAllocator> FrameworkPool() {
  auto pool = std::make_unique<CMemoryAllocator>(nullptr, nullptr);
  // The classes double from 128 bytes up to the first that holds 35389440. 2^25 = 33554432 is too
  // small, so the last one is 2^26 = 67108864 = 128 << 19, which makes 20 classes.
  EXPECT_EQ(pool->Init(128, 35389440, 2), 1);
  return pool;
}

struct SizeCase {
  uint32_t request;
  uint32_t capacity;
};

TEST(CMemoryAllocator, HandsOutTheSmallestClassThatFits) {
  auto pool = FrameworkPool();
  EXPECT_EQ(pool->GetArraySize(), 20u);
  EXPECT_EQ(pool->GetShift(), 7u);
  // A request of 0 still gets the smallest class, 129 just misses it, and 600000 lies between the
  // classes of 524288 and 1048576.
  const SizeCase cases[] = {{0, 128}, {100, 128}, {129, 256}, {600000, 1048576}, {35389440, 67108864}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.request);
    IWBuffer* buffer = nullptr;
    ASSERT_EQ(pool->Alloc(c.request, &buffer), S_OK);
    uint32_t capacity = 0;
    EXPECT_EQ(buffer->GetBufferSize(&capacity), S_OK);
    EXPECT_EQ(capacity, c.capacity);
    EXPECT_EQ(buffer->Release(), 0u);
  }
}

TEST(CMemoryAllocator, RefusesWhatItCannotServeWithItsLogLine) {
  FrameLogCapture log;
  auto pool = std::make_unique<CMemoryAllocator>(nullptr, nullptr);
  // A non-null start value, so that the null found after a refusal must have been written by
  // Alloc.
  void* sentinel = &sentinel;
  IWBuffer* buffer = static_cast<IWBuffer*>(sentinel);
  EXPECT_EQ(pool->Alloc(100, &buffer), E_OUTOFMEMORY);  // no classes before Init
  EXPECT_EQ(buffer, nullptr);
  pool->Init(128, 35389440, 2);
  buffer = static_cast<IWBuffer*>(sentinel);
  // One byte over the maximum is refused although the last class holds 67108864 bytes: the limit
  // is the size given to Init, not the capacity of a class.
  EXPECT_EQ(pool->Alloc(35389441, &buffer), E_OUTOFMEMORY);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(pool->Alloc(100, nullptr), E_POINTER);
  // Three lines for four calls: the null out pointer is refused without a log line.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                             "Alloc memory failed,array index 0 out of array size 0.\n",
                             "Int memory allocator,cbAlign = 128,MaxSize = 35389440,IncCount = 2,ArraySize = 20,"
                             "Shift = 7.\n",
                             "Alloc memory failed,size 35389441 out of maxsize 35389440.\n",
                         }));
  for (const CapturedLine& line : log.Lines()) EXPECT_EQ(line.file, "memoryallocator.cpp");
}

TEST(CMemoryAllocator, LargeRequestsRefillWithASingleBuffer) {
  struct RefillCase {
    uint32_t request;
    int32_t buffersMade;
  };
  // The request decides, not its class: 1048575 and 1048576 are both served from the class of
  // 1048576 bytes, yet the first makes two buffers and the second one.
  const RefillCase cases[] = {{600000, 2}, {1048575, 2}, {1048576, 1}, {2000000, 1}};
  for (const RefillCase& c : cases) {
    SCOPED_TRACE(c.request);
    auto pool = FrameworkPool();
    // Counted once the pool exists, so the difference is buffers alone. The pool is new for each
    // case because a spare buffer from an earlier one would be handed out without a refill.
    const int32_t before = CFrameBaseObject::GetLiveObjectCount();
    IWBuffer* buffer = nullptr;
    ASSERT_EQ(pool->Alloc(c.request, &buffer), S_OK);
    EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), before + c.buffersMade);
    buffer->Release();
  }
}

TEST(CMemoryAllocator, ReturnedBufferComesBackZeroFilledAndCleared) {
  auto pool = FrameworkPool();
  IWBuffer* buffer = nullptr;
  ASSERT_EQ(pool->Alloc(1000, &buffer), S_OK);
  // Dirties all 1024 bytes of the class, past the 1000 requested, so that the comparison with
  // zeros covers the tail too.
  std::memset(buffer->Buffer(), 0xAB, 1024);
  buffer->SetDataLen(1024);
  int marker = 0;
  buffer->SetUserData(&marker);
  EXPECT_EQ(buffer->Release(), 0u);

  IWBuffer* again = nullptr;
  ASSERT_EQ(pool->Alloc(900, &again), S_OK);
  // 900 and 1000 both round up to 1024, so the same class is asked again, and the buffer returned
  // last goes out first. The old pointer is compared as an address here; its reference is gone.
  EXPECT_EQ(again, buffer);
  EXPECT_EQ(again->DataLen(), 0u);
  void* user = &user;
  EXPECT_EQ(again->GetUserData(&user), S_OK);
  EXPECT_EQ(user, nullptr);
  const std::vector<uint8_t> zeros(1024, 0);
  EXPECT_EQ(std::memcmp(again->Buffer(), zeros.data(), 1024), 0);
  again->Release();
}

TEST(CWBuffer, WritesStayWithinTheCapacity) {
  auto pool = FrameworkPool();
  IWBuffer* buffer = nullptr;
  ASSERT_EQ(pool->Alloc(100, &buffer), S_OK);
  const std::vector<uint8_t> bytes(129, 7);

  EXPECT_EQ(buffer->SetData(nullptr, 0), E_POINTER);
  EXPECT_EQ(buffer->AppendData(nullptr, 0), E_POINTER);
  EXPECT_EQ(buffer->SetData(bytes.data(), 129), E_OUTOFMEMORY);
  EXPECT_EQ(buffer->DataLen(), 0u);
  EXPECT_EQ(buffer->SetData(bytes.data(), 100), S_OK);
  EXPECT_EQ(buffer->AppendData(bytes.data(), 28), S_OK);
  EXPECT_EQ(buffer->DataLen(), 128u);
  EXPECT_EQ(buffer->AppendData(bytes.data(), 1), E_OUTOFMEMORY);
  EXPECT_EQ(buffer->DataLen(), 128u);
  // A length set past the capacity does not open the way for an append.
  EXPECT_EQ(buffer->SetDataLen(4000), S_OK);
  // Room worked out as capacity minus length would wrap here: 128 - 4000 in uint32_t is
  // 4294963424, and the one byte would seem to fit.
  EXPECT_EQ(buffer->AppendData(bytes.data(), 1), E_OUTOFMEMORY);

  EXPECT_EQ(buffer->GetUserData(nullptr), E_POINTER);
  EXPECT_EQ(buffer->GetDataLen(nullptr), E_POINTER);
  EXPECT_EQ(buffer->GetBufferSize(nullptr), E_POINTER);
  EXPECT_EQ(buffer->GetBuffer(nullptr), E_POINTER);
  void* data = nullptr;
  EXPECT_EQ(buffer->GetBuffer(&data), S_OK);
  EXPECT_EQ(data, buffer->Buffer());

  IWBuffer* same = nullptr;
  ASSERT_EQ(buffer->QueryInterface(IID_IWBuffer, reinterpret_cast<void**>(&same)), S_OK);
  EXPECT_EQ(same, buffer);
  // QueryInterface returned the same object with one more reference, so this release leaves the
  // one from Alloc.
  EXPECT_EQ(same->Release(), 1u);
  EXPECT_EQ(buffer->Release(), 0u);
}

TEST(CMemoryAllocator, BuffersReleasedAfterTheAllocatorWentAwayAreFreed) {
  const int32_t before = CFrameBaseObject::GetLiveObjectCount();
  auto pool = FrameworkPool();
  IWBuffer* afterClear = nullptr;
  IWBuffer* afterDestroy = nullptr;
  ASSERT_EQ(pool->Alloc(3000, &afterClear), S_OK);
  // Clear and the second Init run while the first buffer is still held. It must stay usable until
  // its holder lets go, as the write after the pool's end shows.
  pool->Clear();
  pool->Init(128, 35389440, 2);
  ASSERT_EQ(pool->Alloc(3000, &afterDestroy), S_OK);
  EXPECT_NE(afterClear, afterDestroy);
  pool.reset();
  EXPECT_GT(CFrameBaseObject::GetLiveObjectCount(), before);
  afterClear->SetData("x", 1);
  EXPECT_EQ(afterClear->Release(), 0u);
  EXPECT_EQ(afterDestroy->Release(), 0u);
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), before);
}

TEST(CMemoryAllocator, EightThreadsThenTeardownLeaveNothingAlive) {
  ModuleFunctionTable table{};
  table.size = kFrameworkModuleTableSize;
  ASSERT_EQ(KQDll(&table), S_OK);
  ASSERT_EQ(table.InitFrameWork(false, L"/search", nullptr), S_OK);
  IMemoryAllocator* allocator = nullptr;
  ASSERT_EQ(table.QueryFrameWorkInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&allocator)), S_OK);

  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::atomic<long> rounds{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(100 + t);
      std::vector<IWBuffer*> held;
      // Marks run from 1 to 8 and leave out 0, so a leftover mark cannot pass for a zero-filled
      // buffer, and a buffer given to two threads shows the wrong mark.
      const uint8_t mark = static_cast<uint8_t>(t + 1);
      while (!stop) {
        // Mostly packet sizes, now and then a large block.
        const uint32_t size = rng() % 16 == 0 ? rng() % 300000 : rng() % 9000;
        IWBuffer* b = nullptr;
        if (FAILED(allocator->Alloc(size, &b))) {
          ++failures;
          continue;
        }
        if (b->Buffer()[0] != 0 || b->DataLen() != 0) ++failures;
        // Fits whatever was requested, even 0 bytes, because the smallest class has 128.
        std::memset(b->Buffer(), mark, 64);
        b->SetDataLen(64);
        if (rng() % 4 == 0) {
          b->AddRef();  // a second holder on another thread's behalf
          b->Release();
        }
        held.push_back(b);
        if (held.size() > 6 || rng() % 2) {
          IWBuffer* back = held[rng() % held.size()];
          if (back->Buffer()[0] != mark || back->Buffer()[63] != mark) ++failures;
          // Taken off the list before the release, or the loop at the thread's end would release
          // it again.
          std::erase(held, back);
          back->Release();
        }
        ++rounds;
      }
      for (IWBuffer* b : held) b->Release();
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  stop = true;
  for (auto& th : threads) th.join();
  // This reference has to go before the framework does, or the allocator would keep the live count
  // above 0.
  allocator->Release();
  EXPECT_EQ(failures, 0);
  EXPECT_GT(rounds, 1000);

  EXPECT_EQ(table.ReleaseFrameWork(), S_OK);
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
  EXPECT_EQ(FrameCanUnloadNow(), S_OK);
  EXPECT_EQ(table.CanUnloadNow(), S_OK);
}

}  // namespace
