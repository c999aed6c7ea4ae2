/*
 * Parses a small script language into a tree of registry keys and values, then writes that tree to
 * the registry or removes it. Parse must succeed before Register or Unregister, which walk the
 * same tree in opposite directions. Each key's mode decides what happens to content that the
 * script does not describe. RunRegistryScriptResource does the whole run for a script stored as a
 * UTF-8 module resource. Both runs stop at the first error, and the changes made up to then stay.
 */
#include "winkit/registry_script.h"

#include <string>
#include <vector>

#include "winkit/com_boundary.h"

namespace winkit {

// One element of the parsed script. The script node holds root nodes, and roots and keys hold keys
// and values; `root` is set only in root nodes.
struct RegistryScript::Node {
  enum Kind { kScript, kRoot, kKey, kValue };
  // A plain key is removed on unregistering only if it ends up empty. A kept key stays, though its
  // listed children are removed. A replaced key is deleted with everything below it, both before
  // registering and on unregistering.
  enum Mode { kPlain, kKeep, kReplace };

  Kind kind = kScript;
  Mode mode = kPlain;
  HKEY root = nullptr;
  std::wstring name;
  bool hasValue = false;  // a key's default value, or a value's data
  std::wstring value;
  std::vector<Node> children;
};

namespace {

const HRESULT kMalformed = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

typedef RegistryScript::Node Node;

// Recursive descent over a null-terminated text, with `m_at` as the only moving state. The text
// and the replacements are not copied, so they must outlive the parser.
class Parser {
 public:
  Parser(const wchar_t* text, const RegistryReplacement* replacements, size_t count)
      : m_at(text), m_replacements(replacements), m_replacementCount(count) {}

  // Reads any number of blocks of the form: root name, opening brace, items, closing brace. An
  // empty text is a valid script that does nothing.
  bool ParseScript(Node* script) {
    script->kind = Node::kScript;
    for (;;) {
      Token token = NextToken();
      if (token.type == kEnd) return true;
      if (token.type != kWord) return false;
      Node root;
      root.kind = Node::kRoot;
      if (token.text == L"HKCR" || token.text == L"HKEY_CLASSES_ROOT") {
        root.root = HKEY_CLASSES_ROOT;
      } else {
        return false;
      }
      if (NextToken().type != kOpen || !ParseItems(&root)) return false;
      script->children.push_back(std::move(root));
    }
  }

 private:
  enum TokenType { kEnd, kWord, kText, kOpen, kClose, kEquals, kBad };
  struct Token {
    TokenType type = kBad;
    std::wstring text;
  };

  static bool IsWordChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'_' || c == L'-';
  }

  // The items of a block up to and including its closing brace.
  bool ParseItems(Node* parent) {
    for (;;) {
      Token token = NextToken();
      if (token.type == kClose) return true;
      if (token.type != kWord) return false;
      Node node;
      // A value item needs both a name and quoted data, whereas the data of a key is optional.
      if (token.text == L"value") {
        node.kind = Node::kValue;
        if (!ParseName(&node.name) || NextToken().type != kEquals) return false;
        Token data = NextToken();
        if (data.type != kText) return false;
        node.hasValue = true;
        node.value = std::move(data.text);
        parent->children.push_back(std::move(node));
        continue;
      }
      node.kind = Node::kKey;
      if (token.text == L"keep" || token.text == L"replace") {
        node.mode = token.text == L"keep" ? Node::kKeep : Node::kReplace;
        token = NextToken();
        if (token.type != kWord) return false;
      }
      if (token.text != L"key" || !ParseName(&node.name)) return false;
      // Both the default value and the block of a key may be absent. Peeking leaves any other
      // token in place for the next item or the closing brace.
      Token next = PeekToken();
      if (next.type == kEquals) {
        NextToken();
        Token data = NextToken();
        if (data.type != kText) return false;
        node.hasValue = true;
        node.value = std::move(data.text);
        next = PeekToken();
      }
      if (next.type == kOpen) {
        NextToken();
        if (!ParseItems(&node)) return false;
      }
      parent->children.push_back(std::move(node));
    }
  }

  bool ParseName(std::wstring* name) {
    Token token = NextToken();
    // An empty name is refused; as a value name it would mean the key's default value.
    if ((token.type != kWord && token.type != kText) || token.text.empty()) return false;
    *name = std::move(token.text);
    return true;
  }

  Token PeekToken() {
    const wchar_t* at = m_at;
    Token token = NextToken();
    // Going back means that the token is read again by the next NextToken, so peeking has no
    // lasting effect.
    m_at = at;
    return token;
  }

  Token NextToken() {
    Token token;
    // Loops because a comment may be followed by more blanks and further comments before the next
    // token.
    for (;;) {
      while (*m_at == L' ' || *m_at == L'\t' || *m_at == L'\r' || *m_at == L'\n') ++m_at;
      if (*m_at != L'#') break;
      while (*m_at && *m_at != L'\n') ++m_at;
    }
    wchar_t c = *m_at;
    // The cursor stays on the terminator, so asking again at the end gives kEnd again.
    if (c == 0) {
      token.type = kEnd;
    } else if (c == L'{' || c == L'}' || c == L'=') {
      token.type = c == L'{' ? kOpen : c == L'}' ? kClose : kEquals;
      ++m_at;
    } else if (c == L'\'') {
      ++m_at;
      token.type = ReadText(&token.text) ? kText : kBad;
    } else if (IsWordChar(c)) {
      token.type = kWord;
      while (IsWordChar(*m_at)) token.text += *m_at++;
    } else {
      // The character is not consumed, as parsing fails on kBad.
      token.type = kBad;
    }
    return token;
  }

  // A quoted text after its opening quote, with its replacements made.
  bool ReadText(std::wstring* text) {
    for (;;) {
      // An unended text leaves the cursor past the terminator. Reading on from there would leave
      // the buffer, so callers must give up on kBad; PeekToken is the exception, as it restores
      // the cursor.
      wchar_t c = *m_at++;
      if (c == 0) return false;
      if (c == L'\'') {
        // A doubled quote stands for one quote: 'a''b' reads as a'b.
        if (*m_at != L'\'') return true;
        ++m_at;
        *text += L'\'';
      } else if (c == L'%') {
        // The search for the closing percent sign also stops at a quote, so a lone % makes the
        // text malformed and cannot swallow what follows. Two together give one %.
        const wchar_t* end = m_at;
        while (*end && *end != L'%' && *end != L'\'') ++end;
        if (*end != L'%') return false;
        if (end == m_at) {
          *text += L'%';
        } else {
          // The replacement is inserted as it is: quotes or percent signs inside it, as in a file
          // path, are not parsed again.
          const wchar_t* value = Replacement(std::wstring(m_at, end));
          if (!value) return false;
          *text += value;
        }
        m_at = end + 1;
      } else {
        *text += c;
      }
    }
  }

  // Names match exactly, including case, and the first match wins. Null means unknown and makes
  // the script malformed.
  const wchar_t* Replacement(const std::wstring& name) const {
    for (size_t i = 0; i < m_replacementCount; ++i) {
      if (name == m_replacements[i].name) return m_replacements[i].value;
    }
    return nullptr;
  }

  const wchar_t* m_at;
  const RegistryReplacement* m_replacements;
  size_t m_replacementCount;
};

HRESULT FromWin32(LONG error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

bool IsMissing(LONG error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
  // The size is in bytes and includes the terminator, as REG_SZ requires: "abc" is stored as 8
  // bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

HRESULT RegisterNode(const Node& node, HKEY parent);

HRESULT RegisterChildren(const Node& node, HKEY key) {
  for (const Node& child : node.children) {
    HRESULT hr = RegisterNode(child, key);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT RegisterNode(const Node& node, HKEY parent) {
  switch (node.kind) {
    case Node::kScript:
      // The parent is null because a script's children are roots, which bring their own key.
      return RegisterChildren(node, nullptr);
    case Node::kRoot:
      return RegisterChildren(node, node.root);
    case Node::kValue:
      return FromWin32(SetText(parent, node.name.c_str(), node.value));
    case Node::kKey:
      break;
  }
  if (node.mode == Node::kReplace) {
    LONG error = RegDeleteTreeW(parent, node.name.c_str());
    // A first installation has nothing to delete, so a missing key is no error.
    if (error != ERROR_SUCCESS && !IsMissing(error)) return FromWin32(error);
  }
  HKEY key;
  LONG error = RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (error != ERROR_SUCCESS) return FromWin32(error);
  HRESULT hr = S_OK;
  // A null value name addresses the key's default value.
  if (node.hasValue) hr = FromWin32(SetText(key, nullptr, node.value));
  if (SUCCEEDED(hr)) hr = RegisterChildren(node, key);
  RegCloseKey(key);
  return hr;
}

HRESULT UnregisterNode(const Node& node, HKEY parent);

HRESULT UnregisterChildren(const Node& node, HKEY key) {
  // Last to first, the reverse of registering.
  for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
    HRESULT hr = UnregisterNode(*child, key);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT UnregisterNode(const Node& node, HKEY parent) {
  switch (node.kind) {
    case Node::kScript:
      return UnregisterChildren(node, nullptr);
    case Node::kRoot:
      return UnregisterChildren(node, node.root);
    case Node::kValue: {
      LONG error = RegDeleteValueW(parent, node.name.c_str());
      // What is already gone counts as removed, so unregistering can be repeated or can follow a
      // partial registration.
      return IsMissing(error) ? S_OK : FromWin32(error);
    }
    case Node::kKey:
      break;
  }
  if (node.mode == Node::kReplace) {
    LONG error = RegDeleteTreeW(parent, node.name.c_str());
    return IsMissing(error) ? S_OK : FromWin32(error);
  }
  HKEY key;
  LONG error = RegOpenKeyExW(parent, node.name.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  if (IsMissing(error)) return S_OK;
  if (error != ERROR_SUCCESS) return FromWin32(error);
  HRESULT hr = UnregisterChildren(node, key);
  bool empty = false;
  // Only plain keys can be removed here. For a kept key `empty` stays false, and its default value
  // is left as well.
  if (SUCCEEDED(hr) && node.mode == Node::kPlain) {
    if (node.hasValue) {
      error = RegDeleteValueW(key, nullptr);
      if (error != ERROR_SUCCESS && !IsMissing(error)) hr = FromWin32(error);
    }
    DWORD subkeys = 0, values = 0;
    // The counts cover whatever the script's own removals left behind. If the query fails, the key
    // is treated as in use and stays.
    if (SUCCEEDED(hr) && RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                          nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      empty = subkeys == 0 && values == 0;
    }
  }
  RegCloseKey(key);
  // A plain key stays while something that is not the script's is in it.
  if (empty) {
    // RegDeleteKeyW refuses a key that has subkeys, so one added since the count is not lost with
    // it.
    error = RegDeleteKeyW(parent, node.name.c_str());
    if (error != ERROR_SUCCESS && !IsMissing(error)) hr = FromWin32(error);
  }
  return hr;
}

}  // namespace

RegistryScript::RegistryScript() = default;
RegistryScript::~RegistryScript() = default;

HRESULT RegistryScript::Parse(const wchar_t* text, const RegistryReplacement* replacements, size_t count) {
  // Dropped first, so that after a failed parse Register and Unregister return E_UNEXPECTED and do
  // not run an older script.
  m_root.reset();
  if (!text) return E_POINTER;
  try {
    std::unique_ptr<Node> root(new Node());
    Parser parser(text, replacements, count);
    if (!parser.ParseScript(root.get())) return kMalformed;
    // Stored only when complete; a script with an error near its end changes nothing in the
    // registry.
    m_root = std::move(root);
    return S_OK;
  } catch (...) {
    return ResultOfCurrentException();
  }
}

HRESULT RegistryScript::Register() const {
  if (!m_root) return E_UNEXPECTED;
  return RegisterNode(*m_root, nullptr);
}

HRESULT RegistryScript::Unregister() const {
  if (!m_root) return E_UNEXPECTED;
  return UnregisterNode(*m_root, nullptr);
}

HRESULT RunRegistryScriptResource(HINSTANCE module, UINT id, const RegistryReplacement* replacements,
                                  size_t count, bool install) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!bytes) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_RESOURCE_NAME_NOT_FOUND);
  int size = static_cast<int>(SizeofResource(module, found));
  // A UTF-8 byte order mark is skipped, since the parser would reject it as an unknown character.
  if (size >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB &&
      static_cast<unsigned char>(bytes[2]) == 0xBF) {
    bytes += 3;
    size -= 3;
  }
  try {
    std::wstring text;
    // MultiByteToWideChar fails on a length of zero, so an empty resource bypasses it and runs as
    // an empty script.
    if (size > 0) {
      // The first call only measures. Resource data has no terminator of its own, so the size is
      // passed explicitly and c_str() later supplies the null that the parser needs. Invalid UTF-8
      // gives 0 and is reported as malformed.
      int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
      if (length <= 0) return kMalformed;
      text.resize(length);
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, size, &text[0], length);
    }
    RegistryScript script;
    HRESULT hr = script.Parse(text.c_str(), replacements, count);
    if (FAILED(hr)) return hr;
    return install ? script.Register() : script.Unregister();
  } catch (...) {
    return ResultOfCurrentException();
  }
}

}  // namespace winkit
