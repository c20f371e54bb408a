// The live preview: the host puts the note's rendered fragment into #preview-root.
(function () {
  'use strict';

  function root() {
    return document.getElementById('preview-root');
  }

  function nextFrame() {
    return new Promise(function (resolve) { requestAnimationFrame(function () { resolve(); }); });
  }

  function afterChange(container) {
    if (typeof window.veskoRenderPreview === 'function') {
      window.veskoRenderPreview(container);
    }
    if (typeof window.veskoReportOutline === 'function') {
      window.veskoReportOutline();
    }
  }

  // The source of each top-level node of the fragment shown, source positions left out (an
  // edit shifts the positions of every block after it without changing those blocks).
  var shownKeys = [];

  function keyOf(node) {
    if (node.nodeType !== 1) {
      return '#' + node.nodeType + ':' + node.textContent;
    }
    return node.outerHTML.replace(/ data-u16-(?:start|end)="\d*"/g, '');
  }

  function positioned(node) {
    var list = Array.prototype.slice.call(node.querySelectorAll('[data-u16-start]'));
    if (node.hasAttribute('data-u16-start')) {
      list.unshift(node);
    }
    return list;
  }

  // Gives a kept node the source positions of its new twin; false when their positioned
  // elements differ (typesetting changed the kept one), and then the node is replaced.
  function takePositions(from, to) {
    if (from.nodeType !== 1) {
      return true;
    }
    var source = positioned(from);
    var target = positioned(to);
    if (source.length !== target.length) {
      return false;
    }
    for (var i = 0; i < source.length; ++i) {
      target[i].setAttribute('data-u16-start', source[i].getAttribute('data-u16-start'));
      target[i].setAttribute('data-u16-end', source[i].getAttribute('data-u16-end'));
    }
    return true;
  }

  function render(node) {
    if (node.nodeType === 1 && typeof window.veskoRenderPreview === 'function') {
      window.veskoRenderPreview(node);
    }
  }

  // Replaces only the blocks that changed: the nodes between the common beginning and the
  // common end of the old and the new fragment; formulas and code are typeset only in those.
  window.applyPreviewHtml = function (html) {
    var container = root();
    if (!container) {
      return Promise.reject(new Error('preview-root is missing'));
    }
    var template = document.createElement('template');
    template.innerHTML = String(html);
    var fresh = Array.prototype.slice.call(template.content.childNodes);
    var keys = fresh.map(keyOf);
    var old = Array.prototype.slice.call(container.childNodes);
    if (old.length !== shownKeys.length) {
      // Something else is in the container (an error box): start over.
      container.innerHTML = '';
      container.appendChild(template.content);
      shownKeys = keys;
      afterChange(container);
      return nextFrame();
    }
    var shortest = Math.min(old.length, fresh.length);
    var head = 0;
    while (head < shortest && shownKeys[head] === keys[head]) {
      head += 1;
    }
    var tail = 0;
    while (tail < shortest - head &&
           shownKeys[old.length - 1 - tail] === keys[fresh.length - 1 - tail]) {
      tail += 1;
    }
    var i;
    for (i = 0; i < head; ++i) {
      if (!takePositions(fresh[i], old[i])) {
        container.replaceChild(fresh[i], old[i]);
        render(fresh[i]);
      }
    }
    for (i = 0; i < tail; ++i) {
      var kept = old[old.length - 1 - i];
      var twin = fresh[fresh.length - 1 - i];
      if (!takePositions(twin, kept)) {
        container.replaceChild(twin, kept);
        render(twin);
      }
    }
    var after = tail > 0 ? container.childNodes[container.childNodes.length - tail] : null;
    for (i = head; i < old.length - tail; ++i) {
      container.removeChild(old[i]);
    }
    for (i = head; i < fresh.length - tail; ++i) {
      container.insertBefore(fresh[i], after);
      render(fresh[i]);
    }
    shownKeys = keys;
    if (typeof window.veskoReportOutline === 'function') {
      window.veskoReportOutline();
    }
    // Resolved once the new content has been laid out, so that positions are current.
    return nextFrame();
  };

  window.clearPreviewHtml = function () {
    var container = root();
    if (container) {
      container.innerHTML = '';
      shownKeys = [];
      afterChange(container);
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
    return Promise.resolve();
  };
})();
