// Page script through the platform's engine: the DOM as script sees it,
// events, timers, the guarded global scope and error reports.
#include <gtest/gtest.h>

#include "html_test_support.h"

namespace {

// The tests' second run: the classic engine at its own level.
bool ClassicRun() {
  // The buffer holds "classic" and its terminator with room to spare. GetEnvironmentVariableW
  // returns 0 for an unset variable, so the && skips the comparison and the run counts as the
  // ordinary one. The comparison ignores case, so "Classic" selects the classic run too.
  wchar_t value[16] = {};
  return GetEnvironmentVariableW(L"TOVEMO_SCRIPT_ENGINE", value, 16) && lstrcmpiW(value, L"classic") == 0;
}

TEST(Script, EngineRunsWithEs5AndWithoutObjectCreation) {
  TestPage page;
  // Each try ends in one of two words: "object" or the like if the call worked, "refused" if it
  // threw. The results stay in globals, so the checks below see what happened to a script inside
  // the page, not only to an Eval from outside.
  ASSERT_EQ(page.Load(L"<script>var made = 'none'; try { made = typeof new ActiveXObject('Scripting.Dictionary'); }"
                      L" catch (e) { made = 'refused'; }"
                      L" var got = 'none'; try { got = typeof GetObject('winmgmts:'); } catch (e) { got = 'refused'; }"
                      L"</script>"),
            S_OK);
  // typeof of a missing name gives "undefined" without throwing, so this check needs no try.
  EXPECT_EQ(page.Eval(L"typeof ActiveXObject"), L"undefined");
  EXPECT_EQ(page.Eval(L"typeof GetObject"), L"undefined");
  EXPECT_EQ(page.Eval(L"made"), L"refused");
  EXPECT_EQ(page.Eval(L"got"), L"refused");
  // The classic level lacks Object.keys, so the ES5 checks further down cannot hold there. The
  // test confirms the level and stops.
  if (ClassicRun()) {
    // Really the classic level, and the prelude ran there all the same.
    EXPECT_EQ(page.Eval(L"typeof Object.keys"), L"undefined");
    return;
  }
  // Assigning them back does not bring them back.
  EXPECT_EQ(page.Eval(L"ActiveXObject = function () { return 1; }, typeof ActiveXObject"), L"undefined");
  EXPECT_EQ(page.Eval(L"[3, 1, 2].map(function (x) { return x * 2; }).join(',')"), L"6,2,4");
  // A number plus a string concatenates in script: 2 keys and "function" give "2function".
  EXPECT_EQ(page.Eval(L"Object.keys({a: 1, b: 2}).length + typeof JSON.stringify"), L"2function");
}

TEST(Script, ScriptsRunWhereTheyStandInOrder) {
  TestPage page;
  // The array is filled while the parser stands between the two divs, so "second" must still be
  // missing then. The later block pushes to the same global, which also shows that script blocks
  // share one scope.
  ASSERT_EQ(page.Load(L"<div id=first>1</div>"
                      L"<script>var seen = [document.getElementById('first') != null,"
                      L" document.getElementById('second') == null];</script>"
                      L"<div id=second>2</div><script>seen.push(document.getElementById('second') != null);</script>"),
            S_OK);
  EXPECT_EQ(page.Eval(L"seen.join()"), L"true,true,true");
  EXPECT_EQ(page.Eval(L"document.readyState"), L"complete");
}

TEST(Script, TheDomAsScriptSeesIt) {
  TestPage page;
  ASSERT_EQ(page.Load(L"<title>Page</title><ul id=list class='a b'><li>one</li><li class=b>two</li></ul>"), S_OK);
  struct Case {
    const wchar_t* expression;
    const wchar_t* value;
  };
  // The rows run in order on one page and build on each other. One row appends the div "made", and
  // later rows look it up and expect it as the body's last child. Another appends a third li
  // through a childNodes list taken beforehand, whose length must follow to 3, and the next row
  // removes that li again. Moving a row can break those after it.
  const Case cases[] = {
      {L"document.title", L"Page"},
      {L"document.getElementById('list').tagName", L"UL"},
      {L"document.getElementById('list').className", L"a b"},
      {L"document.getElementById('list').childNodes.length", L"2"},
      {L"document.getElementById('list').children[1].innerText", L"two"},
      {L"document.getElementsByTagName('li').item(0).textContent", L"one"},
      {L"document.getElementsByClassName('b').length", L"2"},
      {L"document.querySelector('ul > li.b').innerHTML", L"two"},
      {L"document.querySelectorAll('li').length", L"2"},
      {L"(function () { var e = document.createElement('DIV'); e.id = 'made'; e.setAttribute('data-x', '5');"
       L" document.body.appendChild(e); return document.getElementById('made').getAttribute('data-x'); })()",
       L"5"},
      {L"document.getElementById('made').parentNode === document.body", L"true"},
      {L"document.getElementById('nothing')", L"null"},
      {L"document.body.lastChild.nodeName", L"DIV"},
      {L"(function () { var l = document.getElementById('list'); var kids = l.childNodes;"
       L" l.appendChild(document.createElement('li')); return kids.length; })()",
       L"3"},
      {L"(function () { var l = document.getElementById('list'); l.removeChild(l.lastChild);"
       L" return l.innerHTML; })()",
       L"<li>one</li><li class=\"b\">two</li>"},
      {L"(function () { var e = document.getElementById('list'); e.expando = {n: 7}; return e.expando.n; })()",
       L"7"},
      {L"typeof document.body.addEventListener", L"object"},
      {L"(function () { try { document.body.appendChild(document.body.parentNode); return 'no'; }"
       L" catch (e) { return 'refused'; } })()",
       L"refused"},
      {L"(function () { try { document.body.removeChild(document.createElement('p')); return 'no'; }"
       L" catch (e) { return 'refused'; } })()",
       L"refused"},
      {L"(function () { var c = document.getElementById('list').cloneNode(true); return c.childNodes.length +"
       L" ':' + (c.parentNode === null); })()",
       L"2:true"},
      // Numbers put into properties reach their attributes.
      {L"(function () { var i = document.createElement('img'); i.width = 120; i.height = 80.4;"
       L" return i.getAttribute('width') + 'x' + i.getAttribute('height'); })()",
       L"120x80"},
      {L"(function () { var e = document.createElement('div'); e.tabIndex = -1; return e.tabIndex; })()", L"-1"},
  };
  // Eval's result is compared as text, so numbers, booleans and null appear in the table as
  // strings. The expression is added to the message because every row fails on this same line.
  for (const Case& c : cases) EXPECT_EQ(page.Eval(c.expression), c.value) << c.expression;
}

TEST(Script, PageDataInsertedAsTextStaysText) {
  TestPage page;
  // "fired" is the tripwire: it stays 0 unless something in the inserted data runs. show() puts
  // the same string in by three routes: innerText, a text node and an attribute.
  ASSERT_EQ(page.Load(L"<div id=name></div><div id=title></div><script>var fired = 0;"
                      L" function show(n) { document.getElementById('name').innerText = n;"
                      L"   var t = document.getElementById('title'); t.appendChild(document.createTextNode(n));"
                      L"   t.setAttribute('title', n); }</script>"),
            S_OK);
  // Each part would leave its own trace if parsed: the image's onerror sets fired to 1, the script
  // sets it to 2, and a decoded "&amp;" would change the text read back.
  const wchar_t* hostile = L"<img src=x onerror=\"fired = 1\"><b>bold</b> &amp; <script>fired = 2</script>";
  VARIANT name;
  name.vt = VT_BSTR;
  // The VARIANT owns this string until VariantClear below, which must come after the call that
  // uses it.
  name.bstrVal = SysAllocString(hostile);
  VARIANT result;
  VariantInit(&result);
  // Passing the string as an argument keeps it out of script source, so its quotes and tags need
  // no escaping.
  ASSERT_EQ(CallGlobal(page->Script(), L"show", {name}, &result), S_OK);
  VariantClear(&name);
  testsupport::PumpUntil([&] { return page->PendingImages() == 0; }, 2000);
  // The condition is never true, so this pumps messages for the whole 100 ms and gives a late
  // onerror time to fire before the checks.
  testsupport::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(page.Eval(L"document.getElementById('name').childNodes.length"), L"1");
  // Node type 3 is a text node: the whole string became one piece of text.
  EXPECT_EQ(page.Eval(L"document.getElementById('name').firstChild.nodeType"), L"3");
  EXPECT_EQ(page.Eval(L"document.getElementById('name').innerText"), hostile);
  EXPECT_EQ(page.Eval(L"document.getElementsByTagName('img').length"), L"0");
  // In text, "<", ">" and "&" are escaped and quotes stay as they are. The "&amp;" of the data
  // therefore comes back as "&amp;amp;".
  EXPECT_EQ(page.Eval(L"document.getElementById('name').innerHTML"),
            L"&lt;img src=x onerror=\"fired = 1\"&gt;&lt;b&gt;bold&lt;/b&gt; &amp;amp; &lt;script&gt;fired = 2&lt;/script&gt;");
  // Attribute values are written the other way round: quotes become "&quot;" while "<" stays. The
  // first indexOf must miss and the second must hit.
  EXPECT_EQ(page.Eval(L"document.getElementById('title').getAttribute('title') === document.getElementById('name').innerText &&"
                      L" document.body.innerHTML.indexOf('title=\"&lt;img') < 0 &&"
                      L" document.body.innerHTML.indexOf('title=\"<img src=x onerror=&quot;') > 0"),
            L"true");
  EXPECT_EQ(page.Eval(L"fired"), L"0");
  // Markup on purpose (innerHTML) is markup, and its scripts still do not run.
  EXPECT_EQ(page.Eval(L"document.getElementById('name').innerHTML = '<i>x</i><script>fired = 3</script>',"
                      L" document.getElementsByTagName('i').length + ':' + fired"),
            L"1:0");
}

TEST(Script, EventsBubbleAndHandlersCanPrevent) {
  TestPage page;
  // The link's javascript: address logs "followed", which makes the default action visible in the
  // same log as the handlers. The script stands after the div because it looks up "inner" at once.
  ASSERT_EQ(page.Load(L"<div id=outer onclick=\"log.push('outer:' + event.type + ':' + this.id)\">"
                      L"<a id=link href=\"javascript:log.push('followed')\">"
                      L"<b id=inner>x</b></a></div>"
                      L"<script>var log = [];"
                      L" document.getElementById('inner').addEventListener('click', function (e) {"
                      L"   log.push('inner:' + (e.target === this) + ':' + (window.event === e)); }, false);"
                      L" document.onclick = function () { log.push('document'); };</script>"),
            S_OK);
  page->Click(page.ById(L"inner"));
  // The event rises from the target to the document, and only then is the link followed. The two
  // "true" values say that e.target is the clicked element and that window.event is the same
  // object as e.
  EXPECT_EQ(page.Eval(L"log.join()"), L"inner:true:true,outer:click:outer,document,followed");
  // Returning false cancels the default action but not the bubbling: "followed" disappears, while
  // outer and document still log.
  page.Eval(L"log = []; document.getElementById('link').onclick = function () { log.push('link'); return false; }");
  page->Click(page.ById(L"inner"));
  EXPECT_EQ(page.Eval(L"log.join()"), L"inner:true:true,link,outer:click:outer,document");
  // Assigning onclick replaces the handler from the attribute, so "outer:click:outer" is no longer
  // logged.
  page.Eval(L"log = []; document.getElementById('outer').onclick = function (e) { e.stopPropagation(); }");
  // Without this the link's handler would still return false and hide "followed". The last check
  // needs it to show that stopPropagation stops the document's handler but not the default action.
  page.Eval(L"document.getElementById('link').onclick = null");
  page->Click(page.ById(L"inner"));
  EXPECT_EQ(page.Eval(L"log.join()"), L"inner:true:true,followed");
}

TEST(Script, TimersRunOnTheMessageLoop) {
  TestPage page;
  // The timers that should fire add 1 and 100, the cancelled one would add 10. So 101 is right,
  // and 111 would mean that clearTimeout had no effect.
  ASSERT_EQ(page.Load(L"<script>var ticks = 0, once = 0;"
                      L" var every = setInterval(function () { if (++ticks == 3) clearInterval(every); }, 10);"
                      L" setTimeout(function () { once++; }, 10); var gone = setTimeout(function () { once += 10; }, 10);"
                      L" clearTimeout(gone); setTimeout(\"once += 100\", 20);</script>"),
            S_OK);
  EXPECT_TRUE(
      testsupport::PumpUntil([&] { return page.Eval(L"ticks") == L"3" && page.Eval(L"once") == L"101"; }, 3000));
  // Reaching the totals is not enough. An interval still running would push ticks past 3 during
  // this extra wait.
  testsupport::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(page.Eval(L"ticks + ':' + once"), L"3:101");
}

// Callback for EnumThreadWindows; "found" carries the address of a bool. "#32770" is the system's
// window class for dialogs, message boxes included. It returns TRUE even after a hit, so the
// enumeration simply runs to its end.
BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM found) {
  wchar_t name[16];
  GetClassNameW(window, name, 16);
  if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window)) *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

TEST(Script, ErrorsAreReportedAndTheRestOfThePageRuns) {
  TestPage page;
  std::vector<std::wstring> sink;
  // Set before Load, because the first errors arise while the page loads.
  page->SetErrorSink([&](const std::wstring& message) { sink.push_back(message); });
  ASSERT_EQ(page.Load(L"<script>throw new Error('first broken');</script>"
                      L"<script>var after = 1; this is not script</script>"
                      L"<script>var later = 2;</script>"
                      L"<div id=d onclick='undefinedFunction()'></div>"
                      L"<script src=missing.js></script>"),
            S_OK);
  EXPECT_EQ(page.Eval(L"later"), L"2");
  // A syntax error rejects its whole block before any of it runs, so not even the valid "var after
  // = 1" takes effect.
  EXPECT_EQ(page.Eval(L"typeof after"), L"undefined");
  // The throw, the syntax error and the missing file make three; the onclick has not run yet.
  // ASSERT stops the test here, before sink[2] could be read out of range.
  ASSERT_EQ(sink.size(), 3u);
  EXPECT_NE(sink[0].find(L"first broken"), std::wstring::npos);
  EXPECT_NE(sink[2].find(L"missing.js"), std::wstring::npos);
  // A handler that fails is reported when it runs.
  page->Click(page.ById(L"d"));
  ASSERT_EQ(sink.size(), 4u);
  EXPECT_NE(sink[3].find(L"line 2"), std::wstring::npos) << sink[3];
  EXPECT_EQ(page->ScriptErrors().size(), 4u);
  // Nothing was shown: no dialog belongs to this thread.
  bool dialog = false;
  EnumThreadWindows(GetCurrentThreadId(), &FindVisibleDialog, reinterpret_cast<LPARAM>(&dialog));
  EXPECT_FALSE(dialog);
}

TEST(Script, ALoadAskedForDuringALoadWaitsForItsEnd) {
  // Declared before the page so that it is destroyed after it: the page is given a pointer to this
  // host.
  TestHost host;
  TestPage page(nullptr, 400, 300, &host);
  std::wstring second = TestResourceUrl(L"2");
  // Page 1's script asks for page 2 while page 1 is loading.
  ASSERT_EQ(page->Load(TestResourceUrl(L"1")), S_OK);
  // Load was called for page 1 and returned S_OK, yet the address is already page 2's: the waiting
  // load is carried out before the outer call returns.
  EXPECT_EQ(page->Url(), second);
  EXPECT_EQ(page.Eval(L"document.getElementById('second') != null"), L"true");
  EXPECT_EQ(page->Load(TestResourceUrl(L"404")), INET_E_RESOURCE_NOT_FOUND);
  EXPECT_EQ(page->Load(L"file:///c:/windows/win.ini"), INET_E_UNKNOWN_PROTOCOL);
  // A page that keeps loading itself ends at the chain's bound.
  EXPECT_EQ(page->Load(TestResourceUrl(L"3")), E_ABORT);
}

}  // namespace
