// The page's side of the host bridge. Page scripts call host handlers by name with a list of
// arguments (veskoHost.callHandler('outlineList', items)); the host reads the first one.
// Calls made before the web channel opens wait for it and go out in order.
(function () {
  'use strict';
  var queue = [];
  var host = null;

  function send(name, args) {
    host.call(String(name), JSON.stringify(args));
  }

  window.veskoHost = {
    callHandler: function (name) {
      var args = Array.prototype.slice.call(arguments, 1);
      if (host) {
        send(name, args);
      } else {
        queue.push([name, args]);
      }
    }
  };

  function open(channel) {
    // Shared with the popup-menu dismissal script, which reuses an open channel.
    window.__veskoWebChannel = channel;
    host = channel.objects.veskoPreviewHost || null;
    if (!host) {
      return;
    }
    var waiting = queue;
    queue = [];
    waiting.forEach(function (call) { send(call[0], call[1]); });
  }

  if (typeof qt !== 'undefined' && qt && qt.webChannelTransport && typeof QWebChannel === 'function') {
    if (window.__veskoWebChannel) {
      open(window.__veskoWebChannel);
    } else {
      new QWebChannel(qt.webChannelTransport, open);
    }
  }
})();
