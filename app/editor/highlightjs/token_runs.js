// Given the highlighter, answers the function that colours one piece of code from its token
// tree (not its HTML, so offsets are those of the code itself): a flat list of
// start, length and space-separated scopes (outermost first) for every scoped stretch, then the
// total length the token tree covered; null for a language no grammar knows.
(function (hljs) {
    return function (code, language) {
        if (!hljs.getLanguage(language))
            return null;
        var result = hljs.highlight(code, { language: language, ignoreIllegals: true });
        var runs = [];
        var offset = 0;
        function walk(node, scopes) {
            if (typeof node === 'string') {
                if (node.length > 0 && scopes.length > 0)
                    runs.push(offset, node.length, scopes);
                offset += node.length;
                return;
            }
            var inner = node.scope ? (scopes.length > 0 ? scopes + ' ' + node.scope : node.scope)
                                   : scopes;
            for (var i = 0; i < node.children.length; ++i)
                walk(node.children[i], inner);
        }
        walk(result._emitter.rootNode, '');
        runs.push(offset);
        return runs;
    };
})
