#include "reader/helpers/web_browser_place.h"

namespace tavorin {

// Runs in the application world when a document is created.
//
// A place in a page is an offset into the text of its body: the characters of its text nodes in
// document order, as the page's own text holds them (what markup, zoom, fonts and the window's width
// leave alone). The page's pieces (web_browser_pieces.cpp) come in in that order, so an offset means
// the same text while they come.
//
// __tavPlace.top(n): [the offset of the first character of the first line at least half shown, and
//     the n characters from there]; while a place asked for holds the view, that place.
// __tavPlace.request(offset, whole): the view is to show that place at its top: at once when its text
//     is in, else when the piece holding it comes, and again after every piece (the pieces ask keep());
//     the user's scrolling (the wheel or the scroll bar), a click or a key in the page ends that. With whole,
//     the first piece is a window of the page from the place on (a place deep in a chapter is shown without
//     laying out all the text before it): offset is the place in the window, whole the place in the page.
// __tavPlace.replacing(): the pieces are about to replace the first piece with the page's own text:
//     the place shown is then held in the page, and how much of the page's text must come in at once
//     for it is returned (0 when the first piece was no window).
// __tavPlace.keep(): true while a place asked for holds the view (the pieces then keep no other).
// __tavPlace.reset(): forgets the place asked for (another body comes).
const char* const kPlaceScript = R"JS(
(function () {
  'use strict';
  if (window.__tavPlace) return;
  // base: where the window of a first piece starts in the page's text (0: no window).
  let target = 0, base = 0, active = false;
  ['wheel', 'keydown', 'mousedown', 'touchstart'].forEach(function (type) {
    window.addEventListener(type, function () { active = false; }, { capture: true, passive: true });
  });
  // A drag of the scroll bar tells the page nothing but that it scrolled elsewhere than the place.
  let placedAt = null;
  window.addEventListener('scroll', function () {
    if (active && placedAt !== null && Math.abs(window.scrollY - placedAt) > 2) active = false;
  }, { passive: true });

  // A zoom or a resized view lays the lines out anew: the place asked for is shown again.
  window.addEventListener('resize', function () { if (active) go(target); }, { passive: true });

  function texts() {
    const out = { nodes: [], starts: [], total: 0 };
    if (!document.body) return out;
    const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let t = w.nextNode(); t; t = w.nextNode()) {
      out.nodes.push(t);
      out.starts.push(out.total);
      out.total += t.data.length;
    }
    return out;
  }
  // The box of one character; null for one that takes no room (a collapsed blank, hidden text).
  function box(node, i) {
    const r = document.createRange();
    r.setStart(node, i);
    r.setEnd(node, i + 1);
    const b = r.getBoundingClientRect();
    return b.height > 0 ? b : null;
  }
  // The first character from (k, i) on that takes room, within a few nodes: [k, i, box] or null.
  function shownFrom(t, k, i) {
    for (let n = 0; k < t.nodes.length && n < 32; k++, n++, i = 0)
      for (const d = t.nodes[k].data; i < d.length; i++) {
        const b = box(t.nodes[k], i);
        if (b) return [k, i, b];
      }
    return null;
  }
  function below(b) { return b.top + b.height / 2 >= 0; }

  function top() {
    if (active) return target + base;
    if (!document.body || window.scrollY <= 0) return base;
    const t = texts();
    // The last node that starts above the top of the view, then its first character below it.
    let lo = 0, hi = t.nodes.length - 1, k = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1, s = shownFrom(t, mid, 0);
      if (s && !below(s[2])) { k = s[0]; lo = s[0] + 1; } else hi = mid - 1;
    }
    if (k < 0) return base;
    const d = t.nodes[k].data;
    let a = 0, b = d.length;
    while (a < b) {
      const mid = (a + b) >> 1, s = shownFrom(t, k, mid);
      if (!s || s[0] !== k || below(s[2])) b = mid; else a = mid + 1;
    }
    const s = shownFrom(t, k, a);
    return base + (s ? t.starts[s[0]] + s[1] : t.total);
  }

  function whole() { return !window.__tavPieces || window.__tavPieces.state() >= 0; }

  // Shows the place at the top of the view; false while its text is not in yet.
  function go(offset) {
    const shown = show(offset);
    placedAt = window.scrollY;
    return shown;
  }
  // The text node that holds an offset of the page's text.
  function nodeAt(t, offset) {
    let lo = 0, hi = t.nodes.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (t.starts[mid] <= offset) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  function show(offset) {
    if (offset <= 0 && !base) { window.scrollTo(window.scrollX, 0); return true; }
    offset = Math.max(0, offset);
    let t = texts();
    if (offset >= t.total) {
      if (!whole()) return false;
      offset = Math.max(0, t.total - 1);
    }
    let k = nodeAt(t, offset);
    // Text that the pieces have not laid out yet (web_browser_pieces.cpp) is laid out up to the place.
    const pieces = window.__tavPieces;
    if (pieces && pieces.pending && pieces.pending(t.nodes[k]) && pieces.reach(t.nodes[k])) {
      t = texts();
      k = nodeAt(t, offset);
    }
    const s = shownFrom(t, k, offset - t.starts[k]);
    if (!s) return whole();
    // A little of the line's own height above its letters: the marks over them stay in view.
    window.scrollBy(0, s[2].top - s[2].height * 0.15);
    return true;
  }

  window.__tavPlace = {
    top: function (n) {
      const at = top() - base, t = texts();
      let words = '';
      for (let k = 0; k < t.nodes.length && words.length < n; k++) {
        const end = t.starts[k] + t.nodes[k].data.length;
        if (end > at) words += t.nodes[k].data.slice(Math.max(0, at - t.starts[k]));
      }
      return [at + base, words.slice(0, n)];
    },
    request: function (offset, whole) {
      target = offset;
      base = whole === undefined ? 0 : whole - offset;
      active = true;
      go(target);
    },
    replacing: function () {
      if (!base) return 0;
      target = top();
      base = 0;
      active = true;
      return target + 65536;
    },
    keep: function () {
      if (active) go(target);
      return active;
    },
    reset: function () { active = false; base = 0; },
  };
})();
)JS";

} // namespace tavorin
