// Reports the page's headings (outlineList) and the heading being read (outlineActiveIndex).
// Headings without text are left out, so the host's indices match veskoCollectHeadings().
(function () {
  'use strict';
  var kActiveTopOffset = 80;
  var lastActive;
  var scheduled = false;

  function host() {
    return window.veskoHost;
  }

  // A heading's text with each typeset formula written as its TeX source, so that the
  // outline does not repeat the formula's hidden and visible renderings.
  function headingTitle(heading) {
    var copy = heading.cloneNode(true);
    copy.querySelectorAll('.katex').forEach(function (formula) {
      var source = formula.querySelector('annotation');
      formula.replaceWith(document.createTextNode(source ? source.textContent : ''));
    });
    return copy.textContent.replace(/\s+/g, ' ').trim();
  }

  window.veskoCollectHeadings = function () {
    var container = document.getElementById('preview-root') || document.body;
    return Array.prototype.filter.call(
      container.querySelectorAll('h1, h2, h3, h4, h5, h6'),
      function (heading) { return headingTitle(heading) !== ''; });
  };

  function activeIndex() {
    var headings = window.veskoCollectHeadings();
    var index = null;
    for (var i = 0; i < headings.length; ++i) {
      if (headings[i].getBoundingClientRect().top > kActiveTopOffset) {
        break;
      }
      index = i;
    }
    if (index === null && headings.length > 0) {
      index = 0;
    }
    return index;
  }

  function reportActive(force) {
    var index = activeIndex();
    if (force || index !== lastActive) {
      lastActive = index;
      if (host()) {
        host().callHandler('outlineActiveIndex', index);
      }
    }
  }

  window.veskoReportOutline = function () {
    if (!host()) {
      return;
    }
    var items = window.veskoCollectHeadings().map(function (heading) {
      return { level: Number(heading.tagName.substring(1)), title: headingTitle(heading) };
    });
    host().callHandler('outlineList', items);
    reportActive(true);
  };

  // Reports the heading being read at the next frame, when it changed.
  window.veskoScheduleActiveHeadingReport = function () {
    if (scheduled) {
      return;
    }
    scheduled = true;
    requestAnimationFrame(function () {
      scheduled = false;
      reportActive(false);
    });
  };

  document.addEventListener('DOMContentLoaded', window.veskoReportOutline);
  window.addEventListener('scroll', window.veskoScheduleActiveHeadingReport, { passive: true });
})();
