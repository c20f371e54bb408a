// Runs before the highlighter's core in the application's JavaScript engine and mends what that
// engine does differently from the language the grammars are written for:
// - `source` of a regular expression escapes every "/" again, so an already escaped "\/" comes
//   back as "\\/" (a backslash, then a slash) and patterns built from sources stop matching;
// - the "u" flag makes a search look only at its start position, and "\p{...}" is unknown.
//   Patterns with the flag are rewritten without it: the property classes the grammars use become
//   explicit ranges of the Basic Multilingual Plane. The editor replaces characters beyond it by
//   private-use placeholders before highlighting, so nothing beyond it reaches a pattern.
// Called with the ranges of each supported property, as the text inside a character class.
(function (propertyRanges) {
    var NativeRegExp = RegExp;

    function withoutPropertyEscapes(source) {
        var out = '';
        var inClass = false;
        for (var i = 0; i < source.length; ++i) {
            var ch = source[i];
            if (ch === '\\') {
                var next = source[i + 1];
                if ((next === 'p' || next === 'P') && source[i + 2] === '{') {
                    var close = source.indexOf('}', i + 3);
                    var ranges = close < 0 ? undefined : propertyRanges[source.substring(i + 3, close)];
                    if (ranges === undefined || next === 'P')
                        throw new SyntaxError('Unsupported property escape in /' + source + '/');
                    out += inClass ? ranges : '[' + ranges + ']';
                    i = close;
                    continue;
                }
                out += next === undefined ? ch : ch + next;
                ++i;
                continue;
            }
            if (ch === '[' && !inClass)
                inClass = true;
            else if (ch === ']' && inClass)
                inClass = false;
            out += ch;
        }
        return out;
    }

    function BmpRegExp(pattern, flags) {
        if (typeof pattern === 'string' && typeof flags === 'string' && flags.indexOf('u') >= 0) {
            pattern = withoutPropertyEscapes(pattern);
            flags = flags.replace('u', '');
        }
        return new NativeRegExp(pattern, flags);
    }
    BmpRegExp.prototype = NativeRegExp.prototype;

    if (/\//.source !== '\\/') {
        // Every "/" of the pattern comes back with one backslash too many in front of it.
        var nativeSource = Object.getOwnPropertyDescriptor(NativeRegExp.prototype, 'source').get;
        Object.defineProperty(NativeRegExp.prototype, 'source', {
            configurable: true,
            get: function () { return nativeSource.call(this).replace(/\\\//g, '/'); }
        });
        NativeRegExp.prototype.toString = function () {
            return '/' + this.source + '/' + this.flags;
        };
    }
    RegExp = BmpRegExp;
})
