#pragma once
// The bytes of one outgoing RFB message as a gather list: the first blocks written are
// referenced without copying (they must outlive the stream), later ones are copied
// inline. One thread at a time.
#include <cstdint>
#include <vector>

namespace jwutil {

class JwByteStream {
 public:
  static constexpr int kMaxChunks = 8;
  static constexpr int kMaxReferencedChunks = 6;
  static constexpr uint32_t kInlineBytes = 512;

  JwByteStream() = default;
  JwByteStream(const JwByteStream&) = delete;
  JwByteStream& operator=(const JwByteStream&) = delete;

  void Write(const uint8_t* data, uint32_t length);
  // Sum of the chunk lengths.
  uint64_t GetLength() const;
  int GetChunkCount() const;
  // Copies n bytes starting at offset into out; the count copied (short at the end).
  uint32_t CopyOut(uint64_t offset, uint8_t* out, uint32_t n) const;

 private:
  struct Chunk {
    const uint8_t* data;
    int32_t length;
  };
  const uint8_t* InlineData() const { return m_overflow.empty() ? m_inline : m_overflow.data(); }

  Chunk m_chunks[kMaxChunks] = {};
  int m_nChunks = 0;  // referenced chunks
  uint8_t m_inline[kInlineBytes];
  std::vector<uint8_t> m_overflow;  // holds the copied bytes once they outgrow m_inline
  uint32_t m_inlineLength = 0;
};

}  // namespace jwutil
