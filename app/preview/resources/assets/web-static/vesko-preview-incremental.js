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

  window.applyPreviewHtml = function (html) {
    var container = root();
    if (!container) {
      return Promise.reject(new Error('preview-root is missing'));
    }
    container.innerHTML = String(html);
    afterChange(container);
    // Resolved once the new content has been laid out, so that positions are current.
    return nextFrame();
  };

  window.clearPreviewHtml = function () {
    var container = root();
    if (container) {
      container.innerHTML = '';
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
