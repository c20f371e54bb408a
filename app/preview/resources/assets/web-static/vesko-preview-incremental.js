// The live preview: the host puts the note's rendered fragment into #preview-root, whole or as a
// patch of the top-level blocks that changed (the host compares the fragments).
(function () {
  'use strict';

  var kHeadings = 'h1, h2, h3, h4, h5, h6';

  // The token of the content shown, as the host named it; none after anything else put
  // content there.
  var shownToken = null;

  function root() {
    return document.getElementById('preview-root');
  }

  function nextFrame() {
    return new Promise(function (resolve) { requestAnimationFrame(function () { resolve(); }); });
  }

  function contentChanged() {
    if (typeof window.veskoForgetBlockScrollKnots === 'function') {
      window.veskoForgetBlockScrollKnots();
    }
  }

  function reportOutline() {
    if (typeof window.veskoReportOutline === 'function') {
      window.veskoReportOutline();
    }
  }

  function render(target) {
    if (typeof window.veskoRenderPreview === 'function') {
      window.veskoRenderPreview(target);
    }
  }

  function holdsHeading(node) {
    return node.nodeType === 1 && (node.matches(kHeadings) || node.querySelector(kHeadings) !== null);
  }

  function shiftAttribute(element, name, delta) {
    var value = element.getAttribute(name);
    if (value !== null && value !== '') {
      element.setAttribute(name, String(Number(value) + delta));
    }
  }

  function shiftPositions(element, delta) {
    var inner = element.querySelectorAll('[data-u16-start], [data-u16-end]');
    shiftAttribute(element, 'data-u16-start', delta);
    shiftAttribute(element, 'data-u16-end', delta);
    for (var i = 0; i < inner.length; ++i) {
      shiftAttribute(inner[i], 'data-u16-start', delta);
      shiftAttribute(inner[i], 'data-u16-end', delta);
    }
  }

  // The whole fragment, shown under the host's token.
  window.applyPreviewHtml = function (html, token) {
    var container = root();
    if (!container) {
      return Promise.reject(new Error('preview-root is missing'));
    }
    var template = document.createElement('template');
    template.innerHTML = String(html);
    render(template.content);
    container.replaceChildren(template.content);
    shownToken = token === undefined ? null : String(token);
    contentChanged();
    reportOutline();
    // Resolved once the new content has been laid out, so that positions are current.
    return nextFrame();
  };

  // Replaces the top-level blocks [from, from + removed) with `html` (typeset before it goes
  // in; the whitespace after them stays with keepTrail) and moves the source positions of the kept blocks listed in `shifts` ([index in the new
  // list, count, shift]). False, changing nothing, when the page does not show the content the
  // patch was made against.
  window.applyPreviewPatch = function (patch) {
    var container = root();
    if (!container || shownToken === null || shownToken !== patch.base ||
        container.children.length !== patch.oldCount) {
      return false;
    }
    var blocks = container.children;
    var next = patch.from + patch.removed < blocks.length ? blocks[patch.from + patch.removed] : null;
    var node = patch.from === 0 ? container.firstChild
                                : (patch.from < blocks.length ? blocks[patch.from] : null);
    // With keepTrail the whitespace after the last replaced block stays.
    var stop = patch.keepTrail && patch.removed > 0 ? blocks[patch.from + patch.removed - 1].nextSibling : next;
    var headings = false;
    while (node !== null && node !== stop) {
      var following = node.nextSibling;
      headings = headings || holdsHeading(node);
      container.removeChild(node);
      node = following;
    }
    if (patch.html) {
      var template = document.createElement('template');
      template.innerHTML = String(patch.html);
      render(template.content);
      for (var child = template.content.firstChild; child !== null && !headings; child = child.nextSibling) {
        headings = holdsHeading(child);
      }
      container.insertBefore(template.content, stop);
    }
    patch.shifts.forEach(function (shift) {
      for (var k = shift[0]; k < shift[0] + shift[1]; ++k) {
        shiftPositions(blocks[k], shift[2]);
      }
    });
    shownToken = String(patch.token);
    contentChanged();
    if (headings) {
      reportOutline();
    } else if (typeof window.veskoScheduleActiveHeadingReport === 'function') {
      // The same headings: only the one being read may have moved, seen at the next frame.
      window.veskoScheduleActiveHeadingReport();
    }
    return true;
  };

  window.clearPreviewHtml = function () {
    var container = root();
    if (container) {
      container.innerHTML = '';
      shownToken = null;
      contentChanged();
      reportOutline();
    }
  };

  window.showPreviewError = function (message) {
    var container = root() || document.body;
    var box = document.getElementById('vesko-preview-error');
    if (!box) {
      box = document.createElement('div');
      box.id = 'vesko-preview-error';
      box.className = 'vesko-preview-error';
      container.insertBefore(box, container.firstChild);
    }
    box.textContent = String(message);
    shownToken = null;
    return Promise.resolve();
  };
})();
