#pragma once
// The general pasteboard, text only. Headless, the process keeps the text itself; a
// live display installs a backend that reads and owns the X11 CLIPBOARD selection, so
// that text copied in another program can be pasted here and the other way round.
// Leaves out: other pasteboards and types, change counts, promised data.
// Threads: main thread only.
#include <memory>
#include <optional>
#include <string>

class PasteboardBackend {
 public:
  virtual ~PasteboardBackend() = default;
  // The text the clipboard holds; nothing when it holds none or did not answer.
  virtual std::optional<std::string> readString() = 0;
  virtual void writeString(const std::string& text) = 0;
};

class NSPasteboard {
 public:
  static NSPasteboard& generalPasteboard();
  void clearContents();
  void setString(const std::string& text);
  // The text on the pasteboard; nothing when there is none.
  std::optional<std::string> stringForType() const;
  // nil goes back to the process's own store.
  void setBackend(std::shared_ptr<PasteboardBackend> backend) { m_backend = std::move(backend); }

 private:
  std::optional<std::string> m_local;
  std::shared_ptr<PasteboardBackend> m_backend;
};
