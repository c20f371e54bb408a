// Typesets formulas and colours code once the page's markup is in.
document.addEventListener('DOMContentLoaded', function () {
  if (typeof window.veskoRenderPreview === 'function') {
    window.veskoRenderPreview(document.body);
  }
});
