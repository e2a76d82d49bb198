/*
 * Walks the text once with a cursor and collects key and value pairs. For an entry
 * ParseStringsTable asks Reader for a word, '=', a word and ';'; AtEnd, Take and Word first pass
 * over blanks and comments. A failed read may leave the cursor moved, so nothing is retried: the
 * first failure ends the parse with the entries gathered so far.
 */
#include "platform/foundation/StringsTable.h"

#include <cctype>
#include <optional>

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {
    // A UTF-8 byte order mark would otherwise be taken for a malformed first key.
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_at = 3;
  }

  bool AtEnd() {
    SkipBlanks();
    return m_at >= m_text.size();
  }
  size_t Offset() const { return m_at; }
  bool Take(char c) {
    SkipBlanks();
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }

  // An empty quoted string is a valid word, while an empty bare run answers nullopt.
  std::optional<std::string> Word() {
    SkipBlanks();
    if (m_at < m_text.size() && m_text[m_at] == '"') return Quoted();
    const size_t start = m_at;
    while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_' ||
                                    m_text[m_at] == '.' || m_text[m_at] == '-'))
      ++m_at;
    if (m_at == start) return std::nullopt;
    return std::string(m_text.substr(start, m_at - start));
  }

 private:
  void SkipBlanks() {
    while (m_at < m_text.size()) {
      if (std::isspace(static_cast<unsigned char>(m_text[m_at]))) {
        ++m_at;
      } else if (m_text.substr(m_at, 2) == "//") {
        const size_t end = m_text.find('\n', m_at);
        m_at = end == std::string_view::npos ? m_text.size() : end + 1;
      } else if (m_text.substr(m_at, 2) == "/*") {
        const size_t end = m_text.find("*/", m_at + 2);
        // An unclosed comment runs to the end of the text, so the table ends there without an
        // error of its own.
        m_at = end == std::string_view::npos ? m_text.size() : end + 2;
      } else {
        return;
      }
    }
  }

  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  std::optional<uint32_t> Hex4() {
    // The length is checked for the four digits together, so the loop needs no bounds test.
    if (m_at + 4 > m_text.size()) return std::nullopt;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = m_text[m_at++];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      v = v * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    return v;
  }

  std::optional<std::string> Quoted() {
    ++m_at;  // the opening quote
    std::string out;
    // First half of a surrogate pair, held until the next escape brings the second; 0 when none
    // waits.
    uint32_t pendingHigh = 0;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at++];
      if (pendingHigh && c != '\\') return std::nullopt;  // a lone high surrogate
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (m_at >= m_text.size()) return std::nullopt;
      const char e = m_text[m_at++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'u':
        case 'U': {
          auto unit = Hex4();
          if (!unit) return std::nullopt;
          if (*unit >= 0xD800 && *unit < 0xDC00) {
            pendingHigh = *unit;
            // Goes on with the while loop, skipping the check below the switch that would refuse
            // the waiting half.
            continue;
          }
          if (*unit >= 0xDC00 && *unit < 0xE000) {
            if (!pendingHigh) return std::nullopt;
            // \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as the four
            // bytes F0 9F 98 80.
            AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (*unit - 0xDC00));
            pendingHigh = 0;
            continue;
          }
          AppendUtf8(out, *unit);
          break;
        }
        default: out += e; break;
      }
      // Reached when a high surrogate was followed by an escape that is not its second half, such
      // as \n.
      if (pendingHigh) return std::nullopt;
    }
    return std::nullopt;
  }

  std::string_view m_text;
  size_t m_at = 0;
};

}  // namespace

StringsTable ParseStringsTable(std::string_view text) {
  StringsTable table;
  Reader reader(text);
  while (!reader.AtEnd()) {
    // AtEnd has just skipped the blanks, so an error offset points at the first character of the
    // bad entry.
    const size_t start = reader.Offset();
    auto key = reader.Word();
    std::optional<std::string> value;
    if (key && reader.Take('=')) value = reader.Word();
    if (!key || !value || !reader.Take(';')) {
      table.complete = false;
      table.errorOffset = start;
      return table;
    }
    // A repeated key takes its last value.
    table.entries[*key] = *value;
  }
  return table;
}
