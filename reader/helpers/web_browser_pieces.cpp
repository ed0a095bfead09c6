#include "reader/helpers/web_browser_pieces.h"

namespace tavorin {

// Runs in the application world when a document is created.
//
// A long page (more than 60,000 characters of text) is shown in pieces: the first piece (a few
// screens of text) is laid out and painted at once, the rest follows in large pieces between frames.
// The nodes of the pieces are those of the whole page, parsed once; an element that spans two pieces
// is shallow-copied into the document and takes its remaining children later. When the last piece is
// in, the body serialises exactly as the whole page would.
//
// Long text nodes are cut into adjacent text nodes of about 500 characters, each ending after a blank:
// the engine lays out one long text node in time that grows faster than its length; adjacent text
// nodes give the same lines, the same text and the same HTML.
//
// The engine lays out a paragraph as a whole each time something is added to it (every piece costs
// a layout of all that is in), so the pieces after the first are large: at least 4 MiB of text or
// fifteen times what is in. A chapter of up to 4 MiB comes in two: its first screens, then the rest.
//
// Loaded pages are kept from rendering until they are parsed, then shown the same way. The view's
// scroll position is kept as a whole replacement keeps it (clamped to the new page), and a page
// opened at a fragment is scrolled to its anchor once the piece holding it is in; both stop as soon
// as the user scrolls, clicks or types in the page.
//
// __tavPieces.begin(first, ticket, whole): the body becomes the first piece (the whole body when
//     whole), rest(html, ticket) brings the whole body's HTML, finish() puts in what is left at once,
//     state() is the ticket of the latest page once all of it is in, and -1 while pieces are left;
//     painted() is the ticket of the latest page once its first piece has been painted.
const char* const kPiecesScript = R"JS(
(function () {
  'use strict';
  if (window.__tavPieces) return;
  // ONE_STEP: as kOneStepChars (page_pieces.h).
  const SPLIT = 500, GROWTH = 15, MIN_PIECE = 4194304, ONE_STEP = 60000;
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

  let job = null, ticket = 0, userMoved = false;
  const times = { begin: 0, painted: 0, done: 0, first: 0 };
  ['wheel', 'keydown', 'mousedown', 'touchstart'].forEach(function (type) {
    window.addEventListener(type, function () { userMoved = true; }, { capture: true, passive: true });
  });

  function split(root) {
    const w = document.createTreeWalker(root, NodeFilter.SHOW_TEXT), long = [];
    for (let n = w.nextNode(); n; n = w.nextNode()) if (n.data.length > 2 * SPLIT) long.push(n);
    for (const n of long) {
      const d = n.data, parts = [];
      let a = 0;
      while (d.length - a > 2 * SPLIT) {
        const i = d.indexOf(' ', a + SPLIT);
        if (i < 0 || d.length - i <= SPLIT) break;
        parts.push(d.slice(a, i + 1));
        a = i + 1;
      }
      if (parts.length) n.replaceWith(...parts, d.slice(a));
    }
  }

  function size(n) {
    return n.nodeType === Node.ELEMENT_NODE ? n.textContent.length
         : n.nodeType === Node.TEXT_NODE ? n.data.length : 0;
  }

  // Shaping runs. The engine shapes the text of a paragraph as one run across all of its text nodes,
  // and shapes all of it again whenever a node is added. A long paragraph's children are shown in
  // runs of about RUN characters, every other one under a font list that differs only by a family
  // that does not exist (the same face draws them): each run is shaped on its own, which lays out a
  // long paragraph faster, and a piece added to it shapes only itself. The runs live in a closed
  // shadow tree of the paragraph; the document, its HTML and its text stay the page's own.
  const RUN = 2000, RUN_HOST = /^(P|DIV|SPAN|H[1-6]|BLOCKQUOTE|ARTICLE|SECTION|ASIDE|MAIN|NAV|HEADER|FOOTER)$/;
  const runsOf = new WeakMap();
  function runHost(el) {
    let r = null;
    if (RUN_HOST.test(el.tagName) && el.isConnected && !runsOf.has(el)) {
      try {
        const root = el.attachShadow({ mode: 'closed', slotAssignment: 'manual' });
        const style = document.createElement('style');
        style.textContent = '.b { font-family: ' + getComputedStyle(el).fontFamily + ', x-tavorin-run; }';
        root.appendChild(style);
        r = { root: root, slot: null, nodes: null, len: 0, odd: false };
      } catch (e) { r = null; }
      runsOf.set(el, r);
    }
    return r;
  }
  function addToRun(r, n) {
    if (n.nodeType !== Node.ELEMENT_NODE && n.nodeType !== Node.TEXT_NODE) return;
    if (!r.slot || r.len >= RUN) {
      const span = document.createElement('span');
      r.odd = !r.odd;
      if (r.odd) span.className = 'b';
      r.slot = document.createElement('slot');
      span.appendChild(r.slot);
      r.root.appendChild(span);
      r.nodes = [];
      r.len = 0;
    }
    r.nodes.push(n);
    r.len += size(n);
    r.slot.assign(...r.nodes);
  }
  function append(dst, n, length) {
    dst.appendChild(n);
    const r = runsOf.get(dst);
    if (r) addToRun(r, n);
    if (length > 8 * RUN && n.nodeType === Node.ELEMENT_NODE) runsIn(n);
  }
  // Gives runs to the elements under root whose own text is long. The engine also draws the text of
  // one shaped run longer than 32,767 characters out of order: runs keep every one far shorter.
  function runsIn(root) {
    const own = new Map(), w = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = w.nextNode(); n; n = w.nextNode())
      own.set(n.parentNode, (own.get(n.parentNode) || 0) + n.data.length);
    own.forEach(function (length, el) {
      if (length <= 8 * RUN || runsOf.has(el)) return;
      const r = runHost(el);
      if (r) for (let c = el.firstChild; c; c = c.nextSibling) addToRun(r, c);
    });
  }

  // Moves src's leading children (about budget characters of text) to the end of dst; returns the
  // budget left (negative when a text node went over it).
  function move(src, dst, budget, twins) {
    while (src.firstChild && budget > 0) {
      const c = src.firstChild;
      let t = twins.get(c);
      if (!t) {
        const n = size(c);
        if (n <= budget || c.nodeType !== Node.ELEMENT_NODE || !c.firstChild) {
          append(dst, c, n);
          budget -= n;
          continue;
        }
        t = c.cloneNode(false);
        twins.set(c, t);
        append(dst, t, 0);
        if (n > 8 * RUN) runHost(t);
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
    if (userMoved) { j.want = null; j.anchor = null; return; }
    if (j.anchor) {
      const a = fragmentTarget(j.anchor);
      if (a) { a.scrollIntoView(); j.anchor = null; }
      return;
    }
    if (j.want) {
      window.scrollTo(j.want.x, j.want.y);
      if (Math.abs(window.scrollY - j.want.y) < 1 && Math.abs(window.scrollX - j.want.x) < 1) j.want = null;
    }
  }

  // Runs fn once the engine has painted (or soon, when the page gets no frames).
  function afterPaint(j, fn) {
    let ran = false;
    const go = function () {
      if (ran) return;
      ran = true;
      if (job !== j) return;
      if (!times.painted) {
        times.painted = now();
        times.first = document.body ? document.body.textContent.length : 0;
      }
      if (!j.done) fn(j); // finish() may have put everything in meanwhile
    };
    requestAnimationFrame(function () { setTimeout(go, 0); });
    setTimeout(go, 250);
  }

  function complete(j) {
    keepPlace(j);
    if (document.body) document.body.offsetHeight; // laid out
    j.done = true;
    times.done = now();
  }

  function next(j) {
    if (j.src && !j.src.firstChild) return complete(j);
    afterPaint(j, step);
  }

  function step(j) {
    if (j.html !== null) {
      // The whole page parsed once; the first piece is replaced by the same text from it, and the
      // next piece follows at once (the first one has been painted).
      const src = document.createElement('body');
      src.innerHTML = j.html;
      j.html = null;
      split(src);
      j.src = src;
      const first = document.body.textContent.length;
      document.body.textContent = '';
      j.in = first - move(src, document.body, Math.max(1, first), j.twins);
    }
    const budget = Math.max(MIN_PIECE, GROWTH * j.in);
    j.in += budget - move(j.src, document.body, budget, j.twins);
    keepPlace(j);
    next(j);
  }

  function fresh(t, want) {
    job = { ticket: t, html: null, src: null, twins: new Map(), in: 0, want: want, anchor: null, done: false };
    ticket = t;
    userMoved = false;
    times.begin = now();
    times.painted = 0;
    times.done = 0;
    times.first = 0;
    return job;
  }

  function begin(first, t, whole) {
    unhide();
    if (!document.body) { job = null; ticket = t; return; }
    const want = window.scrollX || window.scrollY ? { x: window.scrollX, y: window.scrollY } : null;
    const j = fresh(t, want);
    document.body.innerHTML = first;
    split(document.body);
    runsIn(document.body);
    if (whole) {
      complete(j);
      afterPaint(j, function () {});
      return;
    }
    keepPlace(j);
    j.html = '';
    afterPaint(j, function () {});
  }

  function rest(html, t) {
    if (!job || job.ticket !== t || job.done) return;
    job.html = html;
    if (times.painted) step(job);
    else afterPaint(job, step);
  }

  function finish() {
    const j = job;
    if (!j || j.done) return true;
    if (j.html === '') j.html = null; // the rest never came: the first piece is the page
    if (j.html !== null) {
      const src = document.createElement('body');
      src.innerHTML = j.html;
      j.html = null;
      split(src);
      document.body.textContent = '';
      j.src = src;
    }
    if (j.src) move(j.src, document.body, Infinity, j.twins);
    complete(j);
    return true;
  }

  function adopt() {
    try {
      const b = document.body;
      if (!b) return;
      const anchor = location.hash.length > 1 ? decodeURIComponent(location.hash.slice(1)) : null;
      const fs = parseFloat(getComputedStyle(b).fontSize) || 16;
      const first = Math.min(65536, Math.max(4096, Math.ceil(2 * innerWidth * innerHeight / (0.5 * fs * 1.2 * fs))));
      // Short pages, and pages with scripts or frames of their own, are shown as they are.
      if (b.textContent.length <= Math.max(ONE_STEP, 2 * first) || b.querySelector('script,iframe,frame,object,embed')) {
        split(b);
        runsIn(b);
        return;
      }
      const j = fresh(0, null);
      j.anchor = anchor;
      const src = document.createElement('body');
      while (b.firstChild) src.appendChild(b.firstChild);
      split(src);
      j.src = src;
      j.in = first - move(src, b, first, j.twins);
      keepPlace(j);
      next(j);
    } finally {
      unhide();
    }
  }
  document.addEventListener('DOMContentLoaded', adopt, { once: true });
  window.addEventListener('load', unhide, { once: true });

  window.__tavPieces = {
    begin: begin,
    rest: rest,
    finish: finish,
    state: function () { return job && !job.done ? -1 : ticket; },
    painted: function () { return job && times.painted ? job.ticket : -1; },
    // When the latest page began, was first painted and was all in, and how much text was painted first.
    times: function () { return [times.begin, times.painted, times.done, times.first]; },
  };
})();
)JS";

} // namespace tavorin
