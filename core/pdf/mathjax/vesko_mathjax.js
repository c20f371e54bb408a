// The formula typesetter of the PDF export: MathJax in a Node.js process of its own, one process
// per engine. Node's engine typesets a formula about five times faster than Qt's, and processes
// do not slow each other down as engines on threads of one process did.
//
// Run as `node vesko_mathjax.js`; everything it loads lies beside it. Reads requests from
// standard input and answers on standard output, in the frames of pdf_math_wire.h; leaves when
// its input closes.
'use strict';

const fs = require('fs');
const path = require('path');
const vm = require('vm');

// In loading order: each TeX extension after those it builds on.
const COMPONENTS = [
    'startup.js',
    'core.js',
    'adaptors/liteDOM.js',
    'input/tex-base.js',
    'input/tex/extensions/ams.js',
    'input/tex/extensions/newcommand.js',
    'input/tex/extensions/boldsymbol.js',
    'input/tex/extensions/braket.js',
    'input/tex/extensions/enclose.js',
    'input/tex/extensions/cancel.js',
    'input/tex/extensions/color.js',
    'input/tex/extensions/extpfeil.js',
    'input/tex/extensions/html.js',
    'input/tex/extensions/mathtools.js',
    'input/tex/extensions/verb.js',
    'input/tex/extensions/textmacros.js',
    'output/svg.js',
    'output/svg/fonts/tex.js',
];

// The frames of core/pdf/pdf_math_wire.h.
const READY = 'R';
const HEADER_SIZE = 5;
const MAX_TEX = 16 << 10;
const MAX_SVG = 8 << 20;

// Each script runs as a classic script of the global scope, as in a page.
function run(name) {
    const file = path.join(__dirname, name);
    return vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
}

// The function that turns one TeX formula into an SVG document; throws for one it cannot.
function loadMathJax() {
    run('configure.js');
    for (const component of COMPONENTS) run(path.join('es5', component));
    return run('ready.js');
}

function readFully(buffer) {
    let at = 0;
    while (at < buffer.length) {
        let got;
        try {
            got = fs.readSync(0, buffer, at, buffer.length - at, null);
        } catch (error) {
            if (error.code === 'EAGAIN' || error.code === 'EINTR') continue;
            return false;
        }
        if (got <= 0) return false;
        at += got;
    }
    return true;
}

function writeFully(buffer) {
    let at = 0;
    while (at < buffer.length) {
        try {
            at += fs.writeSync(1, buffer, at, buffer.length - at);
        } catch (error) {
            if (error.code === 'EAGAIN' || error.code === 'EINTR') continue;
            return false;
        }
    }
    return true;
}

function answer(svg) {
    const header = Buffer.alloc(HEADER_SIZE);
    header[0] = svg ? 1 : 0;
    header.writeUInt32LE(svg ? svg.length : 0, 1);
    return writeFully(svg ? Buffer.concat([header, svg]) : header);
}

function serve(convert) {
    const header = Buffer.alloc(HEADER_SIZE);
    for (;;) {
        if (!readFully(header)) return 0;
        const size = header.readUInt32LE(1);
        if (size > MAX_TEX) return 1;
        const tex = Buffer.alloc(size);
        if (!readFully(tex)) return 0;
        let svg = null;
        try {
            svg = Buffer.from(String(convert(tex.toString('utf8'), header[0] !== 0)), 'utf8');
        } catch (error) {
            svg = null; // not a formula MathJax can typeset: the PDF prints its source
        }
        if (svg && (svg.length === 0 || svg.length > MAX_SVG)) svg = null;
        if (!answer(svg)) return 0;
    }
}

let convert;
try {
    convert = loadMathJax();
} catch (error) {
    process.stderr.write('vesko_mathjax: MathJax did not load: ' + error + '\n');
    process.exit(1);
}
if (typeof convert !== 'function' || !writeFully(Buffer.from(READY))) process.exit(1);
process.exit(serve(convert));
