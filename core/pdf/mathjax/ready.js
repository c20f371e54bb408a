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
    return function (tex, display) {
        var node = MathJax.tex2svg(tex, { display: display });
        return adaptor.innerHTML(node);
    };
})();
