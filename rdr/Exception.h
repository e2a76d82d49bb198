#pragma once
// The exception types of the RFB core: plain values with a fixed text of at most 255
// characters, thrown by value and caught by reference.
namespace rdr {

class Exception {
 public:
  static constexpr int kMaxText = 255;
  explicit Exception(const char* message = nullptr);
  virtual ~Exception() = default;
  virtual const char* str() const { return str_; }

 protected:
  // Appends as much of text as fits.
  void append(const char* text);

  char str_[kMaxText + 1];
};

// "<message>: <system text> (<error number>)".
class SystemException : public Exception {
 public:
  SystemException(const char* message, int err);
  int err;
};

class TimedOut : public Exception {
 public:
  TimedOut() : Exception("Timed out") {}
};

// The peer's bytes ended before an item was whole: a clean disconnection.
class EndOfStream : public Exception {
 public:
  EndOfStream() : Exception("End of stream") {}
};

class BadDataException : public Exception {
 public:
  explicit BadDataException(const char* message = "Bad data") : Exception(message) {}
};

}  // namespace rdr
