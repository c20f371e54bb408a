// Run in the screenshot's page once it has loaded: waits until what changes the page's height
// has settled (pictures, web fonts, typeset formulas and code), then tells the host the page's
// size through "onScreenshotReady" as the text of {"width": …, "height": …}.
(function () {
  'use strict';
  if (window.__veskoScreenshotReadyStarted) {
    return;
  }
  window.__veskoScreenshotReadyStarted = true;

  // A picture that never answers must not hold the capture back for good.
  var kSettleLimitMs = 15000;
  // Lets layout and painting catch up after the last change.
  var kQuietMs = 120;

  function delay(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  }

  function pictures() {
    var images = Array.prototype.slice.call(document.images || []);
    return Promise.all(images.map(function (image) {
      // The view is only a strip of the page at first: load everything now.
      if (image.loading === 'lazy') {
        image.loading = 'eager';
      }
      if (image.complete) {
        return Promise.resolve();
      }
      return new Promise(function (resolve) {
        image.addEventListener('load', resolve, { once: true });
        image.addEventListener('error', resolve, { once: true });
      });
    }));
  }

  function fonts() {
    if (document.fonts && document.fonts.ready) {
      return document.fonts.ready.catch(function () {});
    }
    return Promise.resolve();
  }

  function pageSize() {
    var body = document.body;
    var root = document.documentElement;
    return {
      width: Math.max(body ? body.scrollWidth : 0, body ? body.offsetWidth : 0,
                      root.scrollWidth, root.offsetWidth),
      height: Math.max(body ? body.scrollHeight : 0, body ? body.offsetHeight : 0,
                       root.scrollHeight, root.offsetHeight)
    };
  }

  function report() {
    var size = JSON.stringify(pageSize());
    if (window.veskoHost && typeof window.veskoHost.callHandler === 'function') {
      window.veskoHost.callHandler('onScreenshotReady', size);
    }
  }

  function loaded() {
    if (document.readyState === 'complete') {
      return Promise.resolve();
    }
    return new Promise(function (resolve) {
      window.addEventListener('load', resolve, { once: true });
    });
  }

  loaded()
    .then(function () {
      return Promise.race([Promise.all([pictures(), fonts()]), delay(kSettleLimitMs)]);
    })
    .then(function () { return delay(kQuietMs); })
    .then(report, report);
})();
