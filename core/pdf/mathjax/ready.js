// Runs after the MathJax components and answers the function that turns one TeX formula into
// an SVG document (it throws for a formula that cannot be typeset).
(function () {
    // The math tree keeps each node's attributes in a chain of four objects linked through
    // their prototypes. Objects that serve as prototypes and keep gaining properties defeat the
    // engine's caches of object shapes, which made each formula one and a half times slower.
    // The same lookups, with four plain objects and no prototypes:
    var module = MathJax._.core.MmlTree.Attributes;
    var INHERIT = module.INHERIT;
    var own = Object.prototype.hasOwnProperty;
    function Attributes(defaults, global) {
        this.global = global;
        this.defaults = Object.assign({}, defaults);
        this.inherited = {};
        this.attributes = {};
    }
    var p = Attributes.prototype;
    p.set = function (name, value) { this.attributes[name] = value; };
    p.setList = function (list) { Object.assign(this.attributes, list); };
    p.getDefault = function (name) {
        return own.call(this.defaults, name) ? this.defaults[name] : this.global[name];
    };
    p.getInherited = function (name) {
        return own.call(this.inherited, name) ? this.inherited[name] : this.getDefault(name);
    };
    p.get = function (name) {
        var value = own.call(this.attributes, name) ? this.attributes[name] : this.getInherited(name);
        return value === INHERIT ? this.global[name] : value;
    };
    p.getExplicit = function (name) {
        return own.call(this.attributes, name) ? this.attributes[name] : undefined;
    };
    p.getList = function () {
        var values = {};
        for (var i = 0; i < arguments.length; ++i) values[arguments[i]] = this.get(arguments[i]);
        return values;
    };
    p.setInherited = function (name, value) { this.inherited[name] = value; };
    p.isSet = function (name) { return own.call(this.attributes, name) || own.call(this.inherited, name); };
    p.hasDefault = function (name) { return own.call(this.defaults, name) || name in this.global; };
    p.getExplicitNames = function () { return Object.keys(this.attributes); };
    p.getInheritedNames = function () { return Object.keys(this.inherited); };
    p.getDefaultNames = function () { return Object.keys(this.defaults); };
    p.getGlobalNames = function () { return Object.keys(this.global); };
    p.getAllAttributes = function () { return this.attributes; };
    p.getAllInherited = function () { return this.inherited; };
    p.getAllDefaults = function () { return this.defaults; };
    p.getAllGlobals = function () { return this.global; };
    module.Attributes = Attributes;

    MathJax.startup.getComponents();
    MathJax.startup.makeMethods();
    var adaptor = MathJax.startup.adaptor;

    // Attribute values the note writes itself (\href, \class, \cssId, \style, \mmlToken).
    // One that holds markup characters is no formula at all; the PDF draws no links, classes or
    // ids, so those are dropped, and an mglyph would have the drawing load a picture.
    var NOTE_ATTRIBUTES = ['href', 'class', 'id', 'style'];
    var DROPPED = { href: true, class: true, id: true };
    var MARKUP = /["'<>&\\\u0000-\u001f\u007f]/;
    MathJax.startup.input[0].postFilters.add(function (filter) {
        filter.data.root.walkTree(function (node) {
            if (node.kind === 'mglyph') throw new Error('a formula draws no pictures');
            var attributes = node.attributes.getAllAttributes();
            NOTE_ATTRIBUTES.forEach(function (name) {
                if (!own.call(attributes, name)) return;
                if (MARKUP.test(String(attributes[name]))) throw new Error('markup in an attribute');
                if (DROPPED[name]) delete attributes[name];
            });
        });
    });

    // MathJax's own serialiser leaves quotes and angle brackets of some attributes (href, style)
    // as they are, so the SVG is written here with every value and text escaped.
    var ESCAPED = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
    function escape(text) {
        return String(text).replace(/[&<>"]/g, function (c) { return ESCAPED[c]; });
    }
    function serialize(node, out) {
        var kind = adaptor.kind(node);
        if (kind === '#text') {
            out.push(escape(adaptor.value(node)));
            return;
        }
        if (kind.charAt(0) === '#') return;
        out.push('<', kind);
        adaptor.allAttributes(node).forEach(function (a) {
            out.push(' ', a.name, '="', escape(a.value), '"');
        });
        out.push('>');
        adaptor.childNodes(node).forEach(function (child) { serialize(child, out); });
        out.push('</', kind, '>');
    }

    return function (tex, display) {
        var out = [];
        adaptor.childNodes(MathJax.tex2svg(tex, { display: display })).forEach(function (child) {
            serialize(child, out);
        });
        return out.join('');
    };
})();
