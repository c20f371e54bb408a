// Runs first in a fresh JavaScript engine: the configuration the MathJax components read as
// they load. No page, no typesetting at start-up and nothing loaded later: every component is
// evaluated in turn by the engine's owner, and ready.js builds the conversion itself.
var window = this;
var MathJax = {
    loader: { ready: function () {}, failed: function () {} },
    startup: { ready: function () {}, typeset: false },
    tex: {
        // A formula that does not parse, or names an unknown command, is no formula: the PDF
        // shows its source instead of an error box. The packages are those whose commands the
        // preview's KaTeX knows too, in the order of MathJax's full set, so that a command two
        // of them define resolves as it did there.
        packages: ['base', 'ams', 'boldsymbol', 'braket', 'cancel', 'color', 'extpfeil', 'html',
                   'mathtools', 'newcommand', 'verb', 'textmacros'],
        formatError: function (jax, error) { throw error; }
    },
    // Paths inline in every formula: the drawing library needs no shared definitions.
    svg: { fontCache: 'none' }
};
