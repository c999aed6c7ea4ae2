// "@core/persistent-properties;1": the key=value text format, the stored
// pairs and their enumeration.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "make_component.h"

using testsupport::MakeComponent;

namespace {

// Feeds key=value text to a persistent-properties object and checks the pairs it stores. Load
// wraps a string in an input stream, after which Value looks up one name, or Pairs walks the
// enumerator into a map, so order does not matter. Recorder can be put in as the receiver: it
// passes each parsed pair on to the real object and logs what was replaced. Loading again into the
// same object replaces pairs of the same name, which the table-driven test relies on.
std::wstring Wide(const qvWStringContainer& text) { return std::wstring(text.m_data, text.m_length); }

class PersistentProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    m_properties = MakeComponent<qvIPersistentProperties>(KEL_PERSISTENT_PROPERTIES_CONTRACTID);
    ASSERT_TRUE(m_properties);
  }

  qvresult Load(const std::string& text) {
    kelcore::InterfacePtr<qvIInputStream> stream;
    // The bytes go in with an explicit length and need no terminator.
    qvresult rv = KEL_NewByteInputStream(stream.Receive(), text.data(), int32(text.size()));
    if (KEL_FAILED(rv)) return rv;
    return m_properties->Load(stream.Get());
  }

  // The value under a UTF-8 name, or "<absent>".
  std::wstring Value(const std::string& name) {
    qvStringContainer key;
    KEL_StringAlloc(&key, name.data(), uint32(name.size()), 0);
    qvWStringContainer value;
    KEL_WStringAlloc(&value, nullptr, 0, 0);
    const qvresult rv = m_properties->GetStringProperty(&key, &value);
    // A name stored with empty text gives an empty string here, so "<absent>" keeps a missing name
    // apart from an empty value. The text is copied out before the container is freed.
    std::wstring result = KEL_SUCCEEDED(rv) ? Wide(value) : L"<absent>";
    KEL_WStringFree(&value);
    KEL_StringFree(&key);
    return result;
  }

  // Every pair, by enumeration.
  std::map<std::string, std::wstring> Pairs() {
    std::map<std::string, std::wstring> pairs;
    kelcore::InterfacePtr<qvIEnumerator> enumerator;
    EXPECT_EQ(m_properties->Enumerate(enumerator.Receive()), KEL_OK);
    bool more = false;
    // The limit of 100 pairs ends the walk if the enumerator never reports its end.
    while (KEL_SUCCEEDED(enumerator->HasMoreElements(&more)) && more && pairs.size() < 100) {
      kelcore::InterfacePtr<qvIBase> element;
      // Leaves the loop because the element may not be usable after a failure and the next step
      // calls through it.
      if (KEL_FAILED(enumerator->GetNext(element.Receive()))) break;
      kelcore::InterfacePtr<qvIPropertyElement> pair;
      EXPECT_EQ(element->QueryInterface(qvIPropertyElement::kIID, pair.ReceiveVoid()), KEL_OK);
      qvStringContainer key;
      qvWStringContainer value;
      KEL_StringAlloc(&key, nullptr, 0, 0);
      KEL_WStringAlloc(&value, nullptr, 0, 0);
      pair->GetKey(&key);
      pair->GetValue(&value);
      // The map is keyed by name, so a name delivered twice would show up once, with the later
      // value.
      pairs[std::string(key.m_data, key.m_length)] = Wide(value);
      KEL_StringFree(&key);
      KEL_WStringFree(&value);
    }
    return pairs;
  }

  kelcore::InterfacePtr<qvIPersistentProperties> m_properties;
};

TEST_F(PersistentProperties, LinesCommentsAndBlanks) {
  // Covers line ends \n, \r\n and a lone \r. Blanks around names, separators and values are
  // dropped, giving "two words" without its trailing blanks. A # or ! starts a comment even after
  // leading blanks, so neither c nor d appears.
  ASSERT_EQ(Load("a=1\nb : two words  \n# c=comment\n  ! d=also\r\n\te\t=\t5\r"), KEL_OK);
  EXPECT_EQ(Pairs(), (std::map<std::string, std::wstring>{{"a", L"1"}, {"b", L"two words"}, {"e", L"5"}}));
}

TEST_F(PersistentProperties, Escapes) {
  const struct {
    const char* line;
    const wchar_t* value;
  } cases[] = {
      {"k=x\\u0041y", L"xAy"},
      {"k=\\u41z", L"Az"},
      {"k=\\U00e9!", L"\x00E9!"},
      {"k=\\uzz", L"zz"},  // no digit: nothing is added
      {"k=end\\u", L"end"},
      {"k=\\u20AC5", L"\x20AC" L"5"},  // four digits at most
      {"k=a\\tb\\nc\\rd", L"a\tb\nc\rd"},
      {"k=\\\\ and \\= and \\q", L"\\ and = and q"},
      {"k=first \\\n   second", L"first second"},
      {"k=crlf\\\r\n\t next", L"crlfnext"},
      {"k=cr\\\r  next", L"crnext"},
      {"k=  both ends  ", L"both ends"},
      {"k=", L""},
  };
  for (const auto& c : cases) {
    // Every case loads the same name into the same object, so a load that stored nothing would
    // leave the previous case's value and fail the comparison. No line here ends the input with a
    // newline: the end of input completes a value.
    ASSERT_EQ(Load(c.line), KEL_OK) << c.line;
    EXPECT_EQ(Value("k"), c.value) << c.line;
  }
}

TEST_F(PersistentProperties, NamesRunToTheirSeparator) {
  // A name ends only at = or :, so a line without either runs on into the next one and the newline
  // becomes part of the name. The first separator wins, which makes "c:d=e" the name c with the
  // value "d=e". The trailing "last" never meets a separator and yields no pair.
  ASSERT_EQ(Load("no separator\nk2=v\nc:d=e\nspaced name = x\nlast"), KEL_OK);
  EXPECT_EQ(Pairs(), (std::map<std::string, std::wstring>{
                         {"no separator\nk2", L"v"}, {"c", L"d=e"}, {"spaced name", L"x"}}));
}

// A receiver that records each pair Load hands it and the old value the
// stored object reports, before passing the pair on.
class Recorder final : public qvIPersistentProperties {
 public:
  // Keeps a plain pointer without adding a reference, so the target must outlive the recorder's
  // use of it.
  explicit Recorder(qvIPersistentProperties* target) : m_target(target) {}
  std::vector<std::wstring> m_calls;

  KEL_METHOD SetStringProperty(const qvStringContainer* name, const qvWStringContainer* value,
                               qvWStringContainer* oldValue) override {
    // The call to the target has to come first, because the old value is filled in only by the
    // object that holds the pairs.
    qvresult rv = m_target->SetStringProperty(name, value, oldValue);
    // The name is widened byte by byte, which gives readable text for ASCII names only.
    m_calls.push_back(std::wstring(name->m_data, name->m_data + name->m_length) + L"=" + Wide(*value) + L" was " +
                      Wide(*oldValue));
    return rv;
  }

  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  // The recorder lives on the test's stack, so counting must never delete it. Both methods return
  // fixed non-zero counts and keep no state.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  // Only SetStringProperty does any work in this class. The remaining methods just report
  // KEL_E_NOTIMPL.
  KEL_METHOD Get(const char*, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Set(const char*, qvIBase*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Has(const char*, bool*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Undefine(const char*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetKeys(uint32*, char***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Load(qvIInputStream*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Save(qvIOutputStream*, const qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD SetReceiver(qvIPersistentProperties*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Enumerate(qvIEnumerator**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetStringProperty(const qvStringContainer*, qvWStringContainer*) override { return KEL_E_NOTIMPL; }

 private:
  qvIPersistentProperties* m_target;
};

TEST_F(PersistentProperties, ALaterPairReplacesAndSeesTheOldValue) {
  Recorder recorder(m_properties.Get());
  EXPECT_EQ(m_properties->SetReceiver(&recorder), KEL_OK);
  EXPECT_EQ(m_properties->SetReceiver(nullptr), KEL_OK);  // keeps the recorder
  // The first pair replaces nothing and logs "a=1 was " with an empty old value. The second finds
  // the 1 already stored and logs "a=2 was 1".
  ASSERT_EQ(Load("a=1\na=2\n"), KEL_OK);
  EXPECT_EQ(recorder.m_calls, (std::vector<std::wstring>{L"a=1 was ", L"a=2 was 1"}));
  // The final value is in the real object only because the recorder forwards what it receives.
  EXPECT_EQ(Value("a"), L"2");
}

TEST_F(PersistentProperties, TextIsReadAsUTF8) {
  // Names are looked up by their UTF-8 bytes, while values come back as wide text: three bytes in,
  // one unit out.
  ASSERT_EQ(Load("\xC3\xA9t\xC3\xA9=\xE2\x82\xAC\n"), KEL_OK);
  EXPECT_EQ(Value("\xC3\xA9t\xC3\xA9"), L"\x20AC");
  // A sequence split by the reader's 8192-byte fill arrives whole.
  std::string text = "k=" + std::string(8189, 'x') + "\xC3\xA9\n";
  // Confirms the arithmetic: 2 bytes of "k=" and 8189 of x fill indexes 0 to 8190, so C3 is the
  // last byte of the first 8192 and its partner A9 opens the next fill.
  ASSERT_EQ(text[8191], '\xC3');
  ASSERT_EQ(Load(text), KEL_OK);
  const std::wstring value = Value("k");
  // 8189 x units and one for the joined character. Decoding the two halves separately would not
  // give this count and last unit.
  ASSERT_EQ(value.size(), 8190u);
  EXPECT_EQ(value.back(), L'\x00E9');
}

TEST_F(PersistentProperties, InputEndingInsideANameDropsOnlyThatPair) {
  // The load still succeeds and keeps the pairs before the cut. An input that ends inside a value,
  // by contrast, stores that value.
  ASSERT_EQ(Load("a=1\nunfinished"), KEL_OK);
  EXPECT_EQ(Pairs(), (std::map<std::string, std::wstring>{{"a", L"1"}}));
  EXPECT_EQ(Value("unfinished"), L"<absent>");
}

TEST_F(PersistentProperties, OnlyTheStringInterfaceIsImplemented) {
  void* out = nullptr;
  bool has = false;
  uint32 count = 0;
  char** keys = nullptr;
  EXPECT_EQ(m_properties->Get("a", qvIBase::kIID, &out), KEL_E_NOTIMPL);
  EXPECT_EQ(m_properties->Set("a", nullptr), KEL_E_NOTIMPL);
  EXPECT_EQ(m_properties->Has("a", &has), KEL_E_NOTIMPL);
  EXPECT_EQ(m_properties->Undefine("a"), KEL_E_NOTIMPL);
  EXPECT_EQ(m_properties->GetKeys(&count, &keys), KEL_E_NOTIMPL);
  kelcore::InterfacePtr<qvIInputStream> stream;
  ASSERT_EQ(KEL_NewCharInputStream(stream.Receive(), ""), KEL_OK);
  // Save answers that it is not implemented without complaining about its null arguments.
  EXPECT_EQ(m_properties->Save(nullptr, nullptr), KEL_E_NOTIMPL);
  // Load is implemented, so a null stream is reported as a bad pointer instead.
  EXPECT_EQ(m_properties->Load(nullptr), KEL_E_POINTER);
}

TEST_F(PersistentProperties, SetAndGetStringProperty) {
  qvStringContainer name;
  KEL_StringAlloc(&name, "n", 1, 0);
  qvWStringContainer value, old;
  KEL_WStringAlloc(&value, L"first", KEL_STRING_MEASURE, 0);
  KEL_WStringAlloc(&old, L"untouched", KEL_STRING_MEASURE, 0);
  // The old-value container is written only when something was replaced. A caller that must tell
  // the cases apart has to set its content beforehand.
  EXPECT_EQ(m_properties->SetStringProperty(&name, &value, &old), KEL_OK);
  EXPECT_EQ(Wide(old), L"untouched");  // nothing was replaced
  // Changes the text of a container that is already initialised, so it is neither freed nor
  // allocated again.
  KEL_WStringSetData(&value, L"second", KEL_STRING_MEASURE);
  EXPECT_EQ(m_properties->SetStringProperty(&name, &value, &old), KEL_OK);
  EXPECT_EQ(Wide(old), L"first");
  EXPECT_EQ(Value("n"), L"second");
  KEL_StringSetData(&name, "other", KEL_STRING_MEASURE);
  // An unknown name is a plain failure, which the Value helper turns into "<absent>".
  EXPECT_EQ(m_properties->GetStringProperty(&name, &value), KEL_E_FAIL);
  KEL_StringFree(&name);
  KEL_WStringFree(&value);
  KEL_WStringFree(&old);
}

}  // namespace
