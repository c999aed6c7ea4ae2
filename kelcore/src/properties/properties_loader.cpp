// The key=value text of the persistent properties, read one 16-bit unit at
// a time through the UTF-8 text reader:
//   - blanks and line ends between pairs are skipped; "#" or "!" starts a
//     comment to the end of its line;
//   - a name runs to the first "=" or ":" (line ends included, no escapes),
//     trailing blanks cut; input that ends inside a name drops the pair;
//   - a value runs to the end of its line; a backslash before a line end
//     continues it on the next line (whose leading blanks are skipped),
//     "\uXXXX" takes up to four hex digits (none gives nothing), "\n", "\r"
//     and "\t" give their controls and any other escaped unit itself;
//     blanks are cut from both ends;
//   - a later pair of the same name replaces the earlier value.
#include <string>

#include "kel/conversions.h"
#include "kel/interface_ptr.h"
#include "kel/memory_streams.h"
#include "kel/results.h"
#include "properties/persistent_properties.h"
#include "streams/utf8_text_reader.h"

namespace kelcore {

namespace {

bool IsBlank(char16 unit) { return unit == ' ' || unit == '\t'; }
bool IsLineEnd(char16 unit) { return unit == '\n' || unit == '\r'; }

int HexValue(char16 unit) {
  if (unit >= '0' && unit <= '9') return unit - '0';
  if (unit >= 'a' && unit <= 'f') return unit - 'a' + 10;
  if (unit >= 'A' && unit <= 'F') return unit - 'A' + 10;
  return -1;
}

void TrimEnd(std::wstring& text) {
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
}

// The reader's units one at a time, with one unit of look-back.
class Units {
 public:
  explicit Units(qvIUnicharInputStream* reader) : m_reader(reader) {}

  // False at the end of the input (or when a read fails).
  bool Next(char16* unit) {
    if (m_hasPending) {
      m_hasPending = false;
      *unit = m_pending;
      return true;
    }
    uint32 read = 0;
    return KEL_SUCCEEDED(m_reader->Read(unit, 1, &read)) && read == 1;
  }
  void PutBack(char16 unit) {
    m_pending = unit;
    m_hasPending = true;
  }
  // After a carriage return: takes a line feed that follows it.
  void SkipLineFeedAfter(char16 unit) {
    char16 next;
    if (unit == '\r' && Next(&next) && next != '\n') PutBack(next);
  }

 private:
  qvIUnicharInputStream* m_reader;
  char16 m_pending = 0;
  bool m_hasPending = false;
};

// The value after its separator, up to the end of its line or input.
std::wstring ReadValue(Units& units) {
  std::wstring value;
  char16 unit;
  while (units.Next(&unit)) {
    if (IsLineEnd(unit)) break;
    if (unit != '\\') {
      value += unit;
      continue;
    }
    if (!units.Next(&unit)) break;
    if (IsLineEnd(unit)) {
      units.SkipLineFeedAfter(unit);
      while (units.Next(&unit)) {
        if (!IsBlank(unit)) {
          units.PutBack(unit);
          break;
        }
      }
    } else if (unit == 'u' || unit == 'U') {
      uint32 code = 0;
      int digits = 0;
      while (digits < 4 && units.Next(&unit)) {
        const int digit = HexValue(unit);
        if (digit < 0) {
          units.PutBack(unit);  // read again as an ordinary unit
          break;
        }
        code = code * 16 + uint32(digit);
        ++digits;
      }
      if (digits > 0) value += char16(code);
    } else {
      value += unit == 'n' ? L'\n' : unit == 'r' ? L'\r' : unit == 't' ? L'\t' : unit;
    }
  }
  TrimEnd(value);
  size_t start = 0;
  while (start < value.size() && IsBlank(value[start])) ++start;
  return value.substr(start);
}

void Deliver(qvIPersistentProperties* receiver, const std::wstring& name, const std::wstring& value) {
  qvWStringContainer wideName, wideValue, old;
  KEL_WStringAlloc(&wideName, name.data(), uint32(name.size()),
                   KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
  KEL_WStringAlloc(&wideValue, value.data(), uint32(value.size()),
                   KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
  KEL_WStringAlloc(&old, nullptr, 0, 0);
  qvStringContainer utf8Name;
  KEL_StringAlloc(&utf8Name, nullptr, 0, 0);
  if (KEL_SUCCEEDED(KEL_UTF16ToUTF8(&wideName, &utf8Name)))
    receiver->SetStringProperty(&utf8Name, &wideValue, &old);  // its result does not stop the load
  KEL_StringFree(&utf8Name);
  KEL_WStringFree(&old);
  KEL_WStringFree(&wideValue);
  KEL_WStringFree(&wideName);
}

}  // namespace

qvresult LoadPropertiesText(qvIInputStream* stream, qvIPersistentProperties* receiver) {
  InterfacePtr<qvIUnicharInputStream> reader;
  if (KEL_FAILED(NewUtf8TextReader(stream, reader.Receive())) || !reader) return KEL_E_FAIL;
  InterfacePtr<qvIPersistentProperties> hold(receiver);
  Units units(reader.Get());
  try {
    for (;;) {
      char16 unit;
      do {
        if (!units.Next(&unit)) {
          reader->Close();
          return KEL_OK;
        }
      } while (IsBlank(unit) || IsLineEnd(unit));

      if (unit == '#' || unit == '!') {
        while (units.Next(&unit) && !IsLineEnd(unit)) {
        }
        units.SkipLineFeedAfter(unit);
        continue;
      }

      std::wstring name;
      bool complete = true;
      while (unit != '=' && unit != ':') {
        name += unit;
        if (!units.Next(&unit)) {
          complete = false;
          break;
        }
      }
      if (!complete) {  // the input ended inside a name
        reader->Close();
        return KEL_OK;
      }
      TrimEnd(name);
      Deliver(receiver, name, ReadValue(units));
    }
  } catch (...) {
    reader->Close();
    return KEL_E_OUTOFMEMORY;
  }
}

}  // namespace kelcore
