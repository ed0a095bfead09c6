#include "reader/helpers/web_browser_pieces.h"

namespace tavorin {

// Runs in the application world when a document is created.
//
// Sheets. The engine lays out a paragraph as a whole, in one task, each time anything in it changes: a
// chapter of 4 MiB kept the page from answering clicks, keys and scrolling for seconds. So a paragraph of
// more than SHEET_MIN characters (a host) is laid out in sheets: blocks of a closed shadow tree of it,
// each holding whole lines of it. A sheet takes about SHEET characters, is laid out, and ends where its
// last line starts; that line and the rest go to the next sheet, built in a later task. Lines break as
// in the whole paragraph (greedily, at the same width), so the sheets draw what the paragraph drew in one
// step, pixel for pixel:
//  - a sheet ends after a forced line break, or where a line starts after a blank between two letters
//    of a right-to-left script (the bidirectional levels there do not depend on the text beyond);
//  - a sheet that ends at a wrapped line justifies its last line as the paragraph justifies its middle
//    lines, and keeps the blank it ends with in a span that preserves it: it hangs as at a wrapped line,
//    and the page's text (innerText, the selection, copies) keeps it;
//  - text is never cut elsewhere in what is shown: text nodes side by side are shaped apart, which moves
//    glyphs by fractions of a pixel. Text waiting for its sheet is kept in pieces, joined again as it is
//    taken; text nodes that were apart in the page (the parser cuts text every 65,536 characters) stay
//    apart.
// The host's nodes stay the document's own: its HTML and text are the page's. Nodes not yet in a sheet
// are not rendered. When the host's width changes (zoom, a resized window) its sheets are cut again from
// the first on. Printing lays the sheets inline (the paper's width breaks other lines), every other one
// under an extra font feature that changes no glyph, so that no shaped run grows past 32,767 characters
// (the engine draws such a run out of order); sheets keep far below that on screen.
//
// Pieces. A long body set by begin() comes in two steps: the first piece (a few screens, cut by the
// reader) at once, and once that is painted the whole body's HTML, whose nodes replace the first piece
// and go into the document a piece at a time, a host whole (its sheets follow). All work is done in
// slices of a few milliseconds with input and frames between them; a new page stops the old one's.
//
// Loaded pages are kept from rendering until their style sheets and fonts are in (a host's lines depend
// on them), then shown the same way. The view's scroll position is kept as a whole replacement keeps it
// (clamped to the new page), and a page opened at a fragment is scrolled to its anchor once that is
// rendered; both stop as soon as the user scrolls, clicks or types in the page.
//
// __tavPieces.begin(first, ticket, whole): the body becomes the first piece (the whole body when whole);
//     rest(html, ticket) brings the whole body's HTML; finish() lays out all that is left at once;
//     state() is the ticket of the latest page once all of it is laid out, -1 while work is left
//     (also sheets cut again after a change of width);
//     painted() is the ticket of the latest page once its first piece has been painted and shown; page()
//     counts the pages shown (begun or loaded); html() is the body's outer HTML as the whole page's, even
//     while pieces are to come; later() is the detached root of the nodes still to come (or null), pending(n)
//     tells a node of the page that is not rendered yet, reach(n) lays out the page up to n (true when it
//     did something); times() as below.
const char* const kPiecesScript = R"JS(
(function () {
  'use strict';
  if (window.__tavPieces) return;
  // ONE_STEP: as kOneStepChars (page_pieces.h).
  const ONE_STEP = 60000, PIECE = 65536, SHEET = 12000, SHEET_MIN = 16000;
  const SLICE_MS = 16, FRAME_MS = 60, COVER_MS = 60;
  const now = function () { return performance.timeOrigin + performance.now(); };

  let hide = null;
  try {
    hide = new CSSStyleSheet();
    hide.replaceSync('body { display: none !important; }');
    document.adoptedStyleSheets = document.adoptedStyleSheets.concat([hide]);
  } catch (e) { hide = null; }
  function unhide() {
    if (!hide) return;
    const h = hide;
    hide = null;
    document.adoptedStyleSheets = document.adoptedStyleSheets.filter(function (s) { return s !== h; });
  }

  // adopted: the loaded page has been taken over (or a body set); until then its work is not known.
  let job = null, ticket = 0, pages = 0, userMoved = false, adopted = false;
  const times = { begin: 0, painted: 0, done: 0, first: 0 };
  ['wheel', 'keydown', 'mousedown', 'touchstart'].forEach(function (type) {
    window.addEventListener(type, function () { userMoved = true; }, { capture: true, passive: true });
  });

  function size(n) {
    return n.nodeType === Node.ELEMENT_NODE ? n.textContent.length
         : n.nodeType === Node.TEXT_NODE ? n.data.length : 0;
  }

  // ---- Sheets

  // Elements that may hold a shadow tree and lay out as a block; what a host may contain.
  const HOST = /^(P|DIV|BLOCKQUOTE|ARTICLE|SECTION|ASIDE|MAIN|NAV|HEADER|FOOTER|H[1-6])$/;
  const INLINE = /^(A|ABBR|ACRONYM|B|BDI|BDO|BIG|BR|CITE|CODE|DFN|EM|FONT|I|KBD|MARK|NOBR|Q|S|SAMP|SMALL|SPAN|STRIKE|STRONG|SUB|SUP|TT|U|VAR|WBR)$/;
  // Explicit embeddings and isolates carry levels across any cut.
  const EMBEDDING = /[\u202A-\u202E\u2066-\u2069]/;
  // Strong right-to-left letters (Hebrew, Arabic and its extensions), and the marks and joiners that
  // may follow a letter.
  const LETTER = /[\u05D0-\u05EA\u0620-\u063F\u0641-\u064A\u066E\u066F\u0671-\u06D3\u06D5\u06EE\u06EF\u06FA-\u06FC\u06FF\u0750-\u077F\u08A0-\u08C9\uFB1D-\uFB4F\uFB50-\uFD3D\uFD50-\uFDFB\uFE70-\uFEFC]/;
  const MARK = /[\u0591-\u05C7\u0610-\u061A\u064B-\u065F\u0670\u06D6-\u06DC\u06DF-\u06E4\u06E7\u06E8\u06EA-\u06ED\u08CA-\u08E1\u08E3-\u08FF\u200C\u200D]/;
  const BLANK = /[ \t\n\r\f]/;
  const SHEET_STYLE = '.s { display: block; } .s + .s { text-indent: 0; } .j { text-align-last: justify; }' +
    ' .w { white-space: pre-wrap; } .p { display: contents; }' +
    ' @media print { .s { display: inline; } .w { white-space: inherit; }' +
    ' .s:nth-of-type(2n) { font-feature-settings: "xtav" 0; } }';

  const hostOf = new WeakMap();
  // Text nodes split off the text node before them by this script, joined to it again when shown.
  const continued = new WeakSet();
  let hosts = [], watcher = null;

  function splitText(n, offset) {
    const tail = n.splitText(offset);
    continued.add(tail);
    return tail;
  }
  // Joins text node n to last, the node it was split from, when it was; true when it did.
  function rejoin(last, n) {
    if (!last || last.nodeType !== Node.TEXT_NODE || !continued.has(n) || n.previousSibling !== last) return false;
    last.appendData(n.data);
    n.remove();
    return true;
  }

  // Whether el (connected or not) may be a host: long text of inline content only.
  function candidate(el) {
    if (!HOST.test(el.tagName) || el.shadowRoot || hostOf.has(el)) return false;
    const text = el.textContent;
    if (text.length <= SHEET_MIN || EMBEDDING.test(text)) return false;
    for (const d of el.getElementsByTagName('*')) if (!INLINE.test(d.tagName)) return false;
    return true;
  }

  // Makes a candidate a host: its children are unrendered until sheets take them. Long text waits in
  // pieces of about a sheet.
  function makeHost(el) {
    const root = el.attachShadow({ mode: 'closed', slotAssignment: 'manual' });
    const style = document.createElement('style');
    style.textContent = SHEET_STYLE;
    root.appendChild(style);
    const long = [];
    for (let c = el.firstChild; c; c = c.nextSibling)
      if (c.nodeType === Node.TEXT_NODE && c.data.length > 2 * SHEET) long.push(c);
    for (const n of long) {
      const d = n.data, parts = [];
      let a = 0;
      while (d.length - a > 2 * SHEET) {
        const i = d.indexOf(' ', a + SHEET);
        if (i < 0 || d.length - i <= SHEET) break;
        parts.push(d.slice(a, i + 1));
        a = i + 1;
      }
      if (!parts.length) continue;
      const nodes = parts.concat([d.slice(a)]).map(function (t) { return document.createTextNode(t); });
      for (let i = 1; i < nodes.length; i++) continued.add(nodes[i]);
      n.replaceWith(...nodes);
    }
    const h = { el: el, root: root, sheets: [], next: el.firstChild, justify: false, recut: -1 };
    hostOf.set(el, h);
    return h;
  }

  // Once a host is in the document: laid out whole where its style breaks lines in ways sheets do not
  // follow, else watched for its width and given sheets.
  function settle(h) {
    const s = getComputedStyle(h.el);
    if (s.display !== 'block' || s.whiteSpace !== 'normal' || s.textAlignLast !== 'auto' ||
        s.unicodeBidi === 'plaintext' || s.writingMode !== 'horizontal-tb' || s.columnCount !== 'auto' ||
        s.float !== 'none' || (s.position !== 'static' && s.position !== 'relative')) {
      const sheet = newSheet(h);
      sheet.div.className = 'p';
      take(h, sheet.nodes, Infinity);
      sheet.slot.assign(...sheet.nodes);
      return;
    }
    h.justify = s.textAlign === 'justify';
    hosts.push(h);
    if (!watcher) watcher = new ResizeObserver(resized);
    watcher.observe(h.el);
  }

  function newSheet(h, before) {
    const div = document.createElement('div'), slot = document.createElement('slot');
    div.className = 's';
    div.appendChild(slot);
    h.root.insertBefore(div, before || null);
    // width: the width its end was found at (null: it ends as it does at any width).
    return { div: div, slot: slot, nodes: [], blank: null, blankSlot: null, width: null };
  }

  // Moves the host's next waiting nodes to nodes (about budget characters of text), joining text that
  // was one text node; returns the budget left.
  function take(h, nodes, budget) {
    while (h.next && budget > 0) {
      const c = h.next;
      h.next = c.nextSibling;
      if (c.nodeType === Node.TEXT_NODE) {
        budget -= c.data.length;
        if (!rejoin(nodes[nodes.length - 1], c)) nodes.push(c);
      } else if (c.nodeType === Node.ELEMENT_NODE) {
        budget -= c.textContent.length;
        nodes.push(c);
      }
    }
    return budget;
  }

  const range = document.createRange();
  // The box of the character of text node n at offset o.
  function box(n, o) {
    range.setStart(n, o);
    range.setEnd(n, o + 1);
    return range.getBoundingClientRect();
  }
  // The vertical middle of the first character of n at or after offset o that is not a blank (a
  // collapsed blank has no place of its own); Infinity when there is none.
  function middle(n, o) {
    const d = n.data;
    while (o < d.length && BLANK.test(d[o])) o++;
    if (o >= d.length) return Infinity;
    const r = box(n, o);
    return (r.top + r.bottom) / 2;
  }

  // The offset in text node n (laid out) at which the last of its lines up to offset from starts where
  // a sheet may end (of the last few lines); -1 where none may.
  function lastLineStart(n, from) {
    const d = n.data;
    let end = Math.min(from, d.length - 1);
    while (end > 0 && BLANK.test(d[end])) end--;
    if (end < 2) return -1;
    const last = box(n, end), half = (last.bottom - last.top) / 2, top = middle(n, 0);
    let mid = last.top + half;
    for (let tries = 0; tries < 8 && half > 0 && mid - top >= half; tries++) {
      // The first character on the line whose middle is mid.
      let lo = 1, hi = end;
      while (lo < hi) {
        const m = (lo + hi) >> 1;
        if (middle(n, m) > mid - half) hi = m; else lo = m + 1;
      }
      let b = lo - 1;
      while (b >= 0 && BLANK.test(d[b])) b--;
      const above = b >= 0 ? middle(n, b) : top;
      while (lo < d.length && BLANK.test(d[lo])) lo++;
      let a = b;
      while (a >= 0 && MARK.test(d[a])) a--;
      if (lo < d.length && d[lo - 1] === ' ' && LETTER.test(d[lo]) && a >= 0 && LETTER.test(d[a]) &&
          middle(n, lo) > mid - half && above <= mid - half)
        return lo;
      // Not here: the line above.
      if (b < 1 || !(above < mid - half)) return -1;
      mid = above;
      end = b;
    }
    return -1;
  }

  // The width the host's lines are broken at now.
  function widthOf(h) {
    return parseFloat(getComputedStyle(h.el).width);
  }

  // Ends sheet s (laid out) at the last place where a sheet may end, within its first limit characters
  // of text: after its last forced break, or where its last line starts. Returns the nodes it gives
  // back (in order), or null where it may not end there.
  function cut(h, s, limit) {
    const nodes = s.nodes, starts = [];
    let at = 0, br = -1;
    for (let i = 0; i < nodes.length; i++) {
      const n = nodes[i];
      starts.push(at);
      at += size(n);
      if (n.nodeType !== Node.ELEMENT_NODE) continue;
      if (n.tagName === 'BR') { if (br < 0 || starts[i] < limit) br = i; }
      else if (n.getElementsByTagName('br').length) return null;
    }
    if (br >= 0) {
      const back = nodes.splice(br + 1);
      s.slot.assign(...nodes);
      s.width = null; // it ends as it does at any width
      return back;
    }
    for (let i = nodes.length - 1; i >= 0; i--) {
      if (nodes[i].nodeType !== Node.TEXT_NODE || starts[i] >= limit) continue;
      const o = lastLineStart(nodes[i], limit - starts[i]);
      if (o < 0) continue;
      const tail = splitText(nodes[i], o), blank = splitText(nodes[i], o - 1);
      const back = [tail].concat(nodes.splice(i + 1));
      s.slot.assign(...nodes);
      if (!s.blankSlot) {
        const span = document.createElement('span');
        span.className = 'w';
        s.blankSlot = document.createElement('slot');
        span.appendChild(s.blankSlot);
        s.div.appendChild(span);
      }
      s.blank = blank;
      s.blankSlot.assign(blank);
      if (h.justify) s.div.classList.add('j');
      s.width = widthOf(h);
      return back;
    }
    return null;
  }

  // Gives sheet s back the blank it ends with (joined to its text) and its ending.
  function reopen(s) {
    s.div.classList.remove('j');
    if (!s.blank) return;
    if (!rejoin(s.nodes[s.nodes.length - 1], s.blank)) s.nodes.push(s.blank);
    s.blank = null;
    s.blankSlot.assign();
  }

  // Fills sheet s with waiting nodes until it can end (or holds all that is left).
  function fill(h, s) {
    for (;;) {
      take(h, s.nodes, SHEET);
      s.slot.assign(...s.nodes);
      if (!h.next) return;
      const back = cut(h, s, Infinity);
      if (back) {
        if (back.length) h.next = back[0];
        return;
      }
    }
  }

  // Appends sheet t's nodes to sheet s (its neighbour before it) and removes t.
  function join(h, s, t) {
    reopen(t);
    for (const n of t.nodes)
      if (!rejoin(s.nodes[s.nodes.length - 1], n)) s.nodes.push(n);
    t.div.remove();
    h.sheets.splice(h.sheets.indexOf(t), 1);
  }

  function textLength(nodes) {
    let n = 0;
    for (const c of nodes) n += size(c);
    return n;
  }

  // The first sheet of h from i on whose end was found at another width than w; -1 when none was.
  function stale(h, i, w) {
    for (; i < h.sheets.length; i++) {
      const s = h.sheets[i];
      if (s.width !== null && Math.abs(s.width - w) >= 0.05) return i;
    }
    return -1;
  }

  // One step of a host's work: a new sheet, or sheet h.recut ended again at the present width (it
  // starts where it should; what it gives back goes to the front of the next sheet).
  function hostStep(h) {
    if (h.recut < 0) {
      const s = newSheet(h);
      h.sheets.push(s);
      fill(h, s);
      return;
    }
    const i = h.recut, s = h.sheets[i], t = h.sheets[i + 1];
    reopen(s);
    s.slot.assign(...s.nodes);
    if (!t) {
      h.recut = -1;
      s.width = null;
      if (h.next) fill(h, s);
      return;
    }
    const back = cut(h, s, textLength(s.nodes) + 1);
    if (!back) {
      join(h, s, t); // it ends within the next sheet's text
      return;
    }
    if (back.length) {
      const first = t.nodes[0];
      if (first && first.nodeType === Node.TEXT_NODE && rejoin(back[back.length - 1], first)) t.nodes.shift();
      t.nodes = back.concat(t.nodes);
      t.slot.assign(...t.nodes);
      h.recut = i + 1;
    } else {
      h.recut = stale(h, i + 1, widthOf(h));
    }
  }

  function resized(entries) {
    for (const e of entries) {
      const h = hostOf.get(e.target);
      if (!h || !h.el.isConnected || hosts.indexOf(h) < 0) continue;
      const i = stale(h, 0, e.contentRect.width);
      if (i < 0) continue;
      // Lines that end early are not stretched while the sheets are ended anew.
      for (let k = i; k < h.sheets.length; k++) h.sheets[k].div.classList.remove('j');
      h.recut = h.recut >= 0 ? Math.min(h.recut, i) : i;
      schedule();
    }
  }

  // Makes hosts of the candidates under root (in the document), in document order.
  function hostsIn(root) {
    for (let c = root.firstElementChild; c; c = c.nextElementSibling) {
      if (candidate(c)) settle(makeHost(c));
      else if (c.textContent.length > SHEET_MIN) hostsIn(c);
    }
  }

  function hostWithWork() {
    for (const h of hosts) if (h.recut >= 0 || h.next) return h;
    return null;
  }

  // The host a node of the page lies in, with the host's child that holds it.
  function hostAt(n) {
    for (let c = n; c && c.parentNode; c = c.parentNode) {
      const h = hostOf.get(c.parentNode);
      if (h) return { h: h, child: c };
    }
    return null;
  }

  // Whether the host's child at.child still waits, unrendered, for its sheet.
  function waiting(at) {
    const h = at.h;
    return !!h.next && (at.child === h.next ||
                        !!(h.next.compareDocumentPosition(at.child) & Node.DOCUMENT_POSITION_FOLLOWING));
  }

  // ---- Pieces

  // Moves src's leading children (about budget characters of text) to the end of dst; a host goes whole
  // and ends the piece. Returns the budget left (negative when a text node went over it).
  function move(src, dst, budget, twins) {
    while (src.firstChild && budget > 0) {
      const c = src.firstChild;
      let t = twins.get(c);
      if (!t) {
        const n = size(c);
        if (c.nodeType === Node.ELEMENT_NODE && n > SHEET_MIN && candidate(c)) {
          const h = makeHost(c);
          dst.appendChild(c);
          settle(h);
          return 0;
        }
        if (n <= budget || c.nodeType !== Node.ELEMENT_NODE || !c.firstChild) {
          dst.appendChild(c);
          budget -= n;
          continue;
        }
        t = c.cloneNode(false);
        twins.set(c, t);
        dst.appendChild(t);
      }
      budget = move(c, t, budget, twins);
      if (c.firstChild) break;
      src.removeChild(c);
    }
    return budget;
  }

  // The element a fragment names, as the engine finds it (by id, then by anchor name, in quirks
  // mode without regard to case).
  function fragmentTarget(name) {
    const byId = document.getElementById(name);
    if (byId) return byId;
    const quirks = document.compatMode === 'BackCompat', lower = name.toLowerCase();
    for (const a of document.querySelectorAll('a[name]')) {
      const n = a.getAttribute('name');
      if (n === name || (quirks && n.toLowerCase() === lower)) return a;
    }
    return null;
  }

  function keepPlace(j) {
    // A place asked for (web_browser_place.cpp) holds the view before the kept scroll and the anchor.
    if (window.__tavPlace && window.__tavPlace.keep()) { j.want = null; j.anchor = null; return; }
    if (userMoved) { j.want = null; j.anchor = null; return; }
    if (j.anchor) {
      const a = fragmentTarget(j.anchor);
      if (a && !pending(a)) { a.scrollIntoView(); j.anchor = null; }
      return;
    }
    if (j.want) {
      window.scrollTo(j.want.x, j.want.y);
      if (Math.abs(window.scrollY - j.want.y) < 1 && Math.abs(window.scrollX - j.want.x) < 1) j.want = null;
    }
  }

  // Lays out sheets at once until they reach two screens below what the view shows (or is to show),
  // as far as the time allows: the first screens come with the page.
  function cover(j) {
    const t0 = performance.now();
    const want = (j && j.want ? j.want.y : window.scrollY) + 2 * innerHeight;
    for (let h = hostWithWork(); h && performance.now() - t0 < COVER_MS; h = hostWithWork()) {
      if (h.el.getBoundingClientRect().bottom + window.scrollY > want) break;
      hostStep(h);
    }
  }

  // Text painted: the body's, less what waits unrendered in hosts.
  function shownText() {
    let n = document.body ? document.body.textContent.length : 0;
    for (const h of hosts) for (let c = h.next; c; c = c.nextSibling) n -= size(c);
    return n;
  }

  // Runs fn once the engine has painted the page and begun the frame after it (the painted one is on
  // its way to the screen, which work of the reader's now would hold up), or soon when the page gets no
  // frames. times.painted is when the first of the two began.
  function afterPaint(j, fn) {
    let ran = false;
    const mark = function () {
      if (job !== j || times.painted) return;
      times.painted = now();
      times.first = shownText();
    };
    const go = function () {
      if (ran) return;
      ran = true;
      if (job !== j) return;
      mark();
      j.shown = true;
      fn(j);
    };
    requestAnimationFrame(function () {
      setTimeout(mark, 0);
      requestAnimationFrame(function () { setTimeout(go, 0); });
    });
    setTimeout(go, 250);
  }

  function complete(j) {
    keepPlace(j);
    j.done = true;
    times.done = now();
  }

  // The whole body's HTML parsed (its own step: the first piece stays until the next).
  function parse(j) {
    const src = document.createElement('body');
    src.innerHTML = j.html;
    j.html = null;
    j.src = src;
    j.replace = true;
  }

  // The first piece replaced by the same text of the whole page, laid out as far as it was.
  function replace(j) {
    j.replace = false;
    // Where the view is, kept through the moment the body is empty.
    if (!j.want && !userMoved && (window.scrollX || window.scrollY)) j.want = { x: window.scrollX, y: window.scrollY };
    // A first piece that was a window of the page from a place on (web_browser_place.cpp) is followed
    // by the page's text up to that place and more.
    const need = window.__tavPlace ? window.__tavPlace.replacing() : 0;
    const first = Math.max(document.body.textContent.length, need);
    document.body.textContent = '';
    hosts = hosts.filter(function (h) { return h.el.isConnected; });
    move(j.src, document.body, Math.max(1, first), j.twins);
    cover(j);
    keepPlace(j);
  }

  function settleRest(j) {
    if (!j) return;
    if (j.html) parse(j);
    if (j.replace) replace(j);
  }

  // One unit of work for the page: a host's step, parsing or placing the rest, or the next piece.
  // false when nothing is left.
  function work() {
    const h = hostWithWork();
    if (h) { hostStep(h); return true; }
    const j = job;
    if (!j || j.done) return false;
    if (j.html) { parse(j); return true; }
    if (j.replace) { replace(j); return true; }
    if (j.src && j.src.firstChild) { move(j.src, document.body, PIECE, j.twins); return true; }
    return false;
  }

  // Slices of work, with input and frames between them: a frame at least every FRAME_MS.
  let scheduled = false, lastFrame = 0, frameAsked = false, turn = 0;
  const channel = new MessageChannel();
  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(function () { frameAsked = false; lastFrame = performance.now(); });
  }
  function schedule() {
    if (scheduled) return;
    scheduled = true;
    const t = ++turn;
    if (performance.now() - lastFrame < FRAME_MS) {
      askFrame();
      channel.port2.postMessage(t);
      return;
    }
    const go = function () { if (t === turn) pump(); };
    requestAnimationFrame(function () { lastFrame = performance.now(); setTimeout(go, 0); });
    setTimeout(go, 100);
  }
  channel.port1.onmessage = function (e) { if (e.data === turn) pump(); };

  function pump() {
    scheduled = false;
    ++turn;
    if (job && !job.shown) return; // the first piece is painted first (afterPaint goes on)
    const t0 = performance.now();
    let more = true;
    while (more && performance.now() - t0 < SLICE_MS) more = work();
    if (job) keepPlace(job);
    if (more) schedule();
    else if (job && !job.done && job.html !== '') complete(job);
  }

  function fresh(t, want) {
    job = { ticket: t, html: null, src: null, replace: false, twins: new Map(), want: want, anchor: null,
            shown: false, done: false };
    ticket = t;
    ++pages;
    userMoved = false;
    hosts = [];
    if (watcher) watcher.disconnect();
    times.begin = now();
    times.painted = 0;
    times.done = 0;
    times.first = 0;
    return job;
  }

  function begin(first, t, whole) {
    unhide();
    adopted = true;
    if (!document.body) { job = null; ticket = t; ++pages; return; }
    const want = window.scrollX || window.scrollY ? { x: window.scrollX, y: window.scrollY } : null;
    const j = fresh(t, want);
    document.body.innerHTML = first;
    hostsIn(document.body);
    cover(j);
    keepPlace(j);
    j.html = whole ? null : ''; // '': the rest is to come
    afterPaint(j, schedule);
  }

  function rest(html, t) {
    if (!job || job.ticket !== t || job.done || job.html !== '') return;
    job.html = html;
    if (job.shown) schedule();
  }

  function finish() {
    const j = job;
    if (j && j.html === '') j.html = null; // the rest never came: the first piece is the page
    settleRest(j);
    while (work()) {}
    if (j && !j.done) complete(j);
    return true;
  }

  function pending(n) {
    const j = job;
    if (j && j.src && j.src.contains(n)) return true;
    const at = hostAt(n);
    return !!at && waiting(at);
  }

  function reach(n) {
    const j = job;
    let did = false;
    if (j && (j.html || j.replace)) { settleRest(j); did = true; }
    while (j && j.src && j.src.contains(n)) { move(j.src, document.body, PIECE, j.twins); did = true; }
    for (let at = hostAt(n); at && at.child.isConnected && waiting(at); at = hostAt(n)) {
      hostStep(at.h);
      did = true;
      if (!n.isConnected) break; // joined to the text before it, which is in a sheet now
    }
    if (did) schedule();
    return did;
  }

  // The body's outer HTML with the nodes still to come in their places (elements cut between pieces
  // are shallow copies in the document; their originals hold the rest).
  function html() {
    const j = job;
    settleRest(j);
    if (!document.body) return '';
    if (!j || !j.src || !j.src.firstChild) return document.body.outerHTML;
    const whole = document.body.cloneNode(true);
    let shown = document.body, copy = whole, src = j.src;
    while (src) {
      let next = null;
      for (let c = src.firstChild; c; c = c.nextSibling) {
        if (!next && shown.lastChild && j.twins.get(c) === shown.lastChild) { next = c; continue; }
        copy.appendChild(c.cloneNode(true));
      }
      if (!next) break;
      shown = shown.lastChild;
      copy = copy.lastChild;
      src = next;
    }
    return whole.outerHTML;
  }

  function adopt() {
    if (adopted) return; // a body set meanwhile is the page
    adopted = true;
    const b = document.body;
    if (!b) { unhide(); return; }
    const j = fresh(0, null);
    j.anchor = location.hash.length > 1 ? decodeURIComponent(location.hash.slice(1)) : null;
    // Shown from here on (the engine's own scroll to the fragment found nothing while it was hidden);
    // nothing is laid out before the nodes are placed.
    unhide();
    // Pages with scripts or frames of their own are shown as they are.
    if (b.querySelector('script,iframe,frame,object,embed')) {
      keepPlace(j);
      complete(j);
      return;
    }
    const fs = parseFloat(getComputedStyle(b).fontSize) || 16;
    const first = Math.min(65536, Math.max(4096, Math.ceil(2 * innerWidth * innerHeight / (0.5 * fs * 1.2 * fs))));
    if (b.textContent.length > Math.max(ONE_STEP, 2 * first)) {
      const src = document.createElement('body');
      while (b.firstChild) src.appendChild(b.firstChild);
      j.src = src;
      move(src, b, first, j.twins);
    } else {
      hostsIn(b);
    }
    cover(j);
    keepPlace(j);
    afterPaint(j, schedule);
  }

  // A host's lines depend on the page's style sheets and fonts: wait for them (at most a few seconds).
  function whenStyled(fn) {
    let left = 1, ran = false;
    const go = function () {
      if (ran || --left > 0) return;
      ran = true;
      const fonts = document.fonts ? document.fonts.ready : Promise.resolve();
      fonts.then(fn, fn);
    };
    for (const l of document.querySelectorAll('link[rel~="stylesheet" i]')) {
      if (l.sheet) continue;
      ++left;
      l.addEventListener('load', go, { once: true });
      l.addEventListener('error', go, { once: true });
    }
    // A sheet that failed before this point sends no event; the page's load comes after it.
    window.addEventListener('load', function () { left = 1; go(); }, { once: true });
    setTimeout(function () { left = 1; go(); }, 3000);
    go();
  }
  document.addEventListener('DOMContentLoaded', function () { whenStyled(adopt); }, { once: true });

  window.__tavPieces = {
    begin: begin,
    rest: rest,
    finish: finish,
    state: function () { return !adopted || (job && !job.done) || hostWithWork() ? -1 : ticket; },
    painted: function () { return job && job.shown ? job.ticket : -1; },
    page: function () { return pages; },
    html: html,
    later: function () { settleRest(job); return job && job.src && job.src.firstChild ? job.src : null; },
    pending: pending,
    reach: reach,
    // When the latest page began, was first painted and was all in, and how much text was painted first.
    times: function () { return [times.begin, times.painted, times.done, times.first]; },
  };
})();
)JS";

} // namespace tavorin
