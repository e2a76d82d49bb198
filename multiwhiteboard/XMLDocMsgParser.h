#pragma once
// The receiving half's reader: applies the server's document and the edits of the other
// participants to the boards, by element path, through the core's board map. Peers'
// edits are applied as received: the server enforces the rights. Any path or element it
// does not know is a no-op.
//
// Threads: the whiteboard's dispatcher thread only.
#include <cstddef>
#include <cstdint>
#include <string_view>

class TiXmlElement;

namespace multiwhiteboard {

class IMultiWBContainer;
class WBContainer;

// Slot order is the declaration order.
class IXMLDocMsgParser {
 public:
  virtual ~IXMLDocMsgParser() = default;
  virtual void OnLoginRep(uint16_t result) = 0;
  virtual void OnBye() = 0;
  virtual void OnClearDoc() = 0;
  // cut: the document was longer than the bound and this is its beginning.
  virtual void LoadDocument(const char* text, size_t length, bool cut = false) = 0;
  virtual void InsertWBFileNode(uint8_t mode, uint8_t flag, std::string_view path, std::string_view second,
                                std::string_view xml) = 0;
  virtual void ModifyNode(std::string_view path, std::string_view xml) = 0;
  virtual void DeleteNode(std::string_view path) = 0;
};

class XMLDocMsgParser final : public IXMLDocMsgParser {
 public:
  // The container is borrowed; null makes every operation a no-op.
  void SetContainer(IMultiWBContainer* container) { m_container = container; }

  void OnLoginRep(uint16_t result) override;
  void OnBye() override;
  void OnClearDoc() override;
  void LoadDocument(const char* text, size_t length, bool cut = false) override;
  void InsertWBFileNode(uint8_t mode, uint8_t flag, std::string_view path, std::string_view second,
                        std::string_view xml) override;
  void ModifyNode(std::string_view path, std::string_view xml) override;
  void DeleteNode(std::string_view path) override;

 private:
  void CreateBoard(const TiXmlElement* item);
  void ApplyBoardChild(WBContainer* board, const TiXmlElement* child, bool fromInsert);
  void ApplyFiles(WBContainer* board, const TiXmlElement* first);

  IMultiWBContainer* m_container = nullptr;  // borrowed
};

}  // namespace multiwhiteboard
