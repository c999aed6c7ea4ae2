// The page document of ui: the subset of HTML, CSS and DOM that the views'
// pages are written in. Everything outside this list is ignored (unknown
// elements lay out as inline boxes, unknown properties and selectors are
// skipped, unknown script members are undefined). Pages stay standard HTML:
// what is listed behaves as in a browser, within the limits given here.
//
// Loading
// - "res://<module path>/<name>" loads resource <name> of type RT_HTML (23)
//   from the module file; "res://<module path>/<type>/<name>" names the
//   type. Names are numbers ("10001") or texts. Pages are UTF-8 (a BOM is
//   skipped). Relative URLs of a page resolve against its own folder
//   ("12" in res://C:\p\skinpak.dll/10001 is res://C:\p\skinpak.dll/12).
// - <script src>, <link rel=stylesheet href> and <img src> take res:// URLs;
//   <img src> also takes http:// URLs on a loopback host (127.0.0.1,
//   localhost, [::1]), fetched in the background with time-outs. An image
//   that cannot be had shows its alternative box: its size (from width and
//   height, else 16 x 16 plus the alt text) with a thin grey frame and the
//   alt text inside.
// - Bounds: a page or script of at most 2 MiB, at most 200 elements deep
//   (deeper markup is attached at that depth), at most 8 loads chained from
//   one another; a load asked for while one runs waits until it has ended.
//
// HTML
// - Elements, attributes (quoted, unquoted or bare), text, comments, the
//   doctype (ignored), character references (&amp; &lt; &gt; &quot; &apos;
//   &nbsp; &copy; &reg; &hellip; &mdash; &ndash; &laquo; &raquo; &middot;
//   &bull; &times; and &#N; &#xN;). <script> and <style> are raw text.
// - Void elements: br, hr, img, input, meta, link, wbr, area, base, col.
//   p and li close themselves before a block of their kind; a stray end tag
//   is ignored; what is left open closes at the end.
// - Scripts run where they stand, in order, once the element is complete;
//   scripts inside innerHTML never run. <title> gives document.title.
//
// CSS (in <style>, <link rel=stylesheet> and style="")
// - Selectors: *, tag, #id, .class, compound forms (a.link#x), the
//   descendant ( ) and child (>) combinators, the pseudo-classes :hover,
//   :focus, :first-child and :link, and lists (a, b). Cascade by specificity, then
//   order; !important wins; inline style beats rules.
// - Properties: display (block, inline, inline-block, list-item, none),
//   color, background-color and background (a colour only), font-size
//   (px, pt, em, %, small/medium/large), font-weight (normal, bold, 100..900),
//   font-style (normal, italic), font-family (a list; generic sans-serif,
//   serif, monospace), font (style weight size family), text-decoration
//   (none, underline, line-through), text-align (left, center, right),
//   white-space (normal, nowrap, pre), line-height (normal, number, length),
//   vertical-align (baseline, middle, top, bottom), cursor (default,
//   pointer, text), visibility (visible, hidden), list-style-type (disc,
//   none) and list-style, margin, padding, border and their sides and
//   longhands (border styles none and solid; other styles draw solid),
//   width, height, min-width, max-width, min-height (px, em, pt, %, auto).
//   Colours: #rgb, #rrggbb, rgb(), transparent and the sixteen basic names
//   plus orange, gray/grey, darkgray, lightgray, whitesmoke.
//   Lengths are CSS pixels, scaled by the window's DPI (96 = 1:1).
// - Layout: normal flow only (no floats, positioning, tables or flexbox;
//   table elements are blocks). Vertical margins of adjacent siblings
//   collapse; a parent's and its child's do not. Inline content breaks at
//   spaces; inline-block boxes and images sit on the baseline. Only the
//   whole page scrolls.
//
// DOM (script objects answer IDispatchEx; script may add its own properties)
// - window: document, external, event, window, self, setTimeout,
//   clearTimeout, setInterval, clearInterval, scrollTo, scrollBy,
//   pageXOffset, pageYOffset, innerWidth, innerHeight, onload,
//   addEventListener, removeEventListener. ActiveXObject and GetObject are
//   undefined and read-only, and the engine refuses to create objects.
// - document: documentElement, body, head, title, readyState, activeElement,
//   defaultView, getElementById, getElementsByTagName,
//   getElementsByClassName, querySelector, querySelectorAll, createElement,
//   createTextNode, elementFromPoint, and the events below.
// - nodes: nodeType, nodeName, nodeValue, parentNode, parentElement,
//   childNodes, children, firstChild, lastChild, nextSibling,
//   previousSibling, ownerDocument, textContent, appendChild, removeChild,
//   insertBefore, replaceChild, hasChildNodes, cloneNode, contains; text
//   nodes add data and length.
// - elements: tagName, id, className, title, innerHTML, innerText, style,
//   getAttribute, setAttribute, removeAttribute, hasAttribute,
//   getElementsByTagName, getElementsByClassName, querySelector,
//   querySelectorAll, focus, blur, click, scrollIntoView, offsetLeft,
//   offsetTop, offsetWidth, offsetHeight, tabIndex; img: src, alt, width,
//   height, complete, naturalWidth, naturalHeight; a: href; input: value,
//   type, select. childNodes, children and getElementsBy* are live;
//   querySelectorAll is a snapshot. Lists answer length, item(i) and [i].
// - innerText and textContent set text, never markup; innerHTML reads
//   escaped markup and writes parsed markup.
// - style: the camel-case names of the properties above, and cssText.
// - events: click, dblclick, mousedown, mouseup, mouseover, mouseout,
//   contextmenu, keydown, keyup, keypress, focus, blur, load, error, input,
//   change, as on* properties, on* attributes and addEventListener. They
//   bubble from the target to the document (focus, blur, load and error
//   do not); a handler gets the event as its argument and as window.event,
//   with type, target, srcElement, keyCode, which, charCode, button,
//   clientX, clientY, screenX, screenY, ctrlKey, shiftKey, altKey,
//   preventDefault(), stopPropagation(), returnValue and cancelBubble; an
//   on* handler that returns false prevents the default.
// - Defaults: a click on a link runs its "javascript:" URL and follows no
//   other; Tab and Shift+Tab move the focus through links, inputs, buttons
//   and elements with tabindex >= 0 in document order; Enter on a focused
//   link or button clicks it; the arrow, page and Home/End keys and the
//   wheel scroll the page. <input type=text> is a native edit field.
//   A right click asks the host's UI handler first (ShowContextMenu); an
//   input and the scroll bars show their own menus when it answers S_FALSE.
//
// Script: the platform's JScript engine, the ES5 engine where the system
// has one, else the classic engine at the best level it takes; page
// scripts keep to what the classic level has (ES3: no Object.keys,
// Array.prototype.map or JSON). Errors go to the host's error sink and the
// debugger output; nothing is ever shown in a dialog.
#pragma once
