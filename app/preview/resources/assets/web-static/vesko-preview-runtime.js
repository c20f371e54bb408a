// The preview page's runtime: formulas typeset with KaTeX, code coloured with highlight.js, and
// the scroll functions the host calls (headings, edges, source positions).
// Blocks carry data-u16-start / data-u16-end: their range in the note text, in UTF-16 units.
(function () {
  'use strict';

  var kHeadingTopMargin = 12;
  var kProgrammaticScrollSettleMs = 150;

  // ---- Formulas and code -------------------------------------------------------------------

  function renderMath(container) {
    if (typeof katex === 'undefined') {
      return;
    }
    container.querySelectorAll('span.math').forEach(function (element) {
      if (element.getAttribute('data-vesko-math') === 'done') {
        return;
      }
      var source = element.textContent;
      try {
        katex.render(source, element, {
          displayMode: element.classList.contains('math-display'),
          throwOnError: false,
          output: 'htmlAndMathml'
        });
        element.setAttribute('data-vesko-math', 'done');
      } catch (error) {
        element.classList.add('math-error');
      }
    });
  }

  function codeLanguage(code) {
    var pre = code.parentElement;
    var fromPre = pre && pre.getAttribute('lang');
    if (fromPre) {
      return fromPre.trim().toLowerCase();
    }
    var match = /(?:^|\s)language-([^\s]+)/.exec(code.className);
    return match ? match[1].toLowerCase() : '';
  }

  function highlightCode(container) {
    if (typeof hljs === 'undefined') {
      return;
    }
    container.querySelectorAll('pre > code').forEach(function (code) {
      if (code.getAttribute('data-vesko-code') === 'done') {
        return;
      }
      code.setAttribute('data-vesko-code', 'done');
      code.classList.add('hljs');
      var language = codeLanguage(code);
      if (!language || !hljs.getLanguage(language)) {
        return;
      }
      try {
        code.innerHTML = hljs.highlight(code.textContent, { language: language, ignoreIllegals: true }).value;
      } catch (error) {
        // The code stays as plain text.
      }
    });
  }

  window.veskoRenderPreview = function (container) {
    var target = container || document.body;
    renderMath(target);
    highlightCode(target);
  };

  // ---- Scrolling ---------------------------------------------------------------------------

  var programmatic = 0;
  var knots = [];
  var anchorScheduled = false;

  function host() {
    return window.veskoHost;
  }

  function contentRoot() {
    return document.getElementById('preview-root') || document.body;
  }

  function maxScrollTop() {
    var element = document.scrollingElement || document.documentElement;
    return Math.max(0, element.scrollHeight - window.innerHeight);
  }

  // Runs `scroll` as a scroll made by the host: no reading position is reported for it.
  window.veskoWithPreviewProgrammaticScroll = function (scroll) {
    programmatic += 1;
    try {
      scroll();
    } finally {
      setTimeout(function () { programmatic = Math.max(0, programmatic - 1); },
                 kProgrammaticScrollSettleMs);
    }
  };

  function scrollWindowTo(top) {
    window.veskoWithPreviewProgrammaticScroll(function () {
      window.scrollTo({ top: Math.max(0, Math.min(top, maxScrollTop())), behavior: 'auto' });
    });
  }

  window.scrollToHeading = function (index) {
    var headings = typeof window.veskoCollectHeadings === 'function'
      ? window.veskoCollectHeadings()
      : Array.prototype.slice.call(contentRoot().querySelectorAll('h1, h2, h3, h4, h5, h6'));
    var heading = headings[Number(index)];
    if (!heading) {
      return;
    }
    // Not marked as the host's scroll: its reading position is reported like the user's, so
    // that an editor beside the preview goes to the heading too.
    var top = heading.getBoundingClientRect().top + window.scrollY - kHeadingTopMargin;
    window.scrollTo({ top: Math.max(0, Math.min(top, maxScrollTop())), behavior: 'auto' });
  };

  window.syncPreviewScrollEdge = function (edge) {
    scrollWindowTo(edge === 'bottom' ? maxScrollTop() : 0);
  };

  function rebuildKnots() {
    knots = [];
    contentRoot().querySelectorAll('[data-u16-start]').forEach(function (element) {
      var start = Number(element.getAttribute('data-u16-start'));
      var end = Number(element.getAttribute('data-u16-end'));
      if (!isFinite(start)) {
        return;
      }
      var rect = element.getBoundingClientRect();
      knots.push({
        start: start,
        end: isFinite(end) ? Math.max(start, end) : start,
        top: rect.top + window.scrollY,
        height: rect.height
      });
    });
    // Stable by start: of blocks that start together the inner one (later in document order)
    // comes last and wins.
    knots.sort(function (a, b) { return a.start - b.start; });
  }

  // The content changed: positions are measured again when next needed.
  window.veskoForgetBlockScrollKnots = function () {
    knots = [];
  };

  window.veskoRebuildBlockScrollKnotsAndWait = function () {
    return new Promise(function (resolve) {
      requestAnimationFrame(function () {
        rebuildKnots();
        resolve();
      });
    });
  };

  function knotFor(u16) {
    var found = null;
    for (var i = 0; i < knots.length && knots[i].start <= u16; ++i) {
      found = knots[i];
    }
    return found;
  }

  function topForSourceU16(u16) {
    if (knots.length === 0) {
      rebuildKnots();
    }
    var knot = knotFor(u16);
    if (!knot) {
      return 0;
    }
    var span = knot.end - knot.start;
    var fraction = span > 0 ? Math.min(1, Math.max(0, (u16 - knot.start) / span)) : 0;
    return knot.top + knot.height * fraction;
  }

  // The host follows the editor here; nothing is reported back, since the editor is already
  // at that offset and a report would move it again (snapped to its line) and hold back its
  // next positions.
  window.veskoSetPreviewScrollFromSourceU16 = function (u16) {
    var offset = Number(u16);
    if (!isFinite(offset)) {
      return;
    }
    scrollWindowTo(topForSourceU16(offset));
  };

  window.syncPreviewScrollToSource = function (position) {
    var value = typeof position === 'string' ? JSON.parse(position) : position;
    if (value && isFinite(Number(value.u16))) {
      window.veskoSetPreviewScrollFromSourceU16(Number(value.u16));
    }
  };

  // The reading position after a scroll by the user: an edge, or the source offset at the top.
  function reportAnchor() {
    anchorScheduled = false;
    if (programmatic > 0 || !host()) {
      return;
    }
    var top = window.scrollY;
    if (top <= 0) {
      host().callHandler('previewScrollAnchor', { edge: 'top' });
      return;
    }
    if (top >= maxScrollTop() - 1) {
      host().callHandler('previewScrollAnchor', { edge: 'bottom' });
      return;
    }
    rebuildKnots();
    // The innermost block at the top line; else the gap between two blocks (their margins),
    // taken proportionally from the end of the one above to the start of the one below, so
    // that a top between blocks (as after a heading jump) still has a position.
    var best = null;
    var above = null;
    var below = null;
    knots.forEach(function (knot) {
      var bottom = knot.top + knot.height;
      if (knot.top <= top && bottom > top) {
        best = knot;
      } else if (bottom <= top) {
        if (!above || knot.end >= above.end) {
          above = knot;
        }
      } else if (!below || knot.top < below.top) {
        below = knot;
      }
    });
    var u16;
    if (best) {
      var fraction = best.height > 0 ? (top - best.top) / best.height : 0;
      u16 = best.start + (best.end - best.start) * fraction;
    } else if (above && below) {
      var gapTop = above.top + above.height;
      var gap = below.top - gapTop;
      u16 = above.end + (below.start - above.end) * (gap > 0 ? (top - gapTop) / gap : 0);
    } else if (above || below) {
      u16 = above ? above.end : below.start;
    } else {
      return;
    }
    host().callHandler('previewScrollAnchor', { u16: Math.round(u16) });
  }

  window.addEventListener('scroll', function () {
    if (!anchorScheduled) {
      anchorScheduled = true;
      requestAnimationFrame(reportAnchor);
    }
  }, { passive: true });
})();
