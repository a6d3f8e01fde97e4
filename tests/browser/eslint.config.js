// Lint rules for the in-page viewer, its tests and its benchmarks, run by the
// viewer_lint test: modern declarations, strict comparison, no code built from
// strings, and no markup sink in the viewer, whose every text is untrusted.
'use strict';

const readonly = (names) => Object.fromEntries(names.map((name) => [name, 'readonly']));

const shared = readonly(['console', 'setTimeout', 'clearTimeout', 'Map', 'Set', 'Symbol']);
const browser = readonly(['document', 'window', 'location', 'history', 'performance',
                          'requestAnimationFrame', 'Option', 'MutationObserver', 'KeyboardEvent', 'TouchEvent', 'Touch',
                          'getComputedStyle']);
const node = readonly(['require', 'module', '__dirname', 'process', 'Buffer', 'global', 'TextDecoder']);

const rules = {
    'no-var': 'error',
    'prefer-const': 'error',
    'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
    'no-undef': 'error',
    eqeqeq: 'error',
    'no-eval': 'error',
    'no-implied-eval': 'error',
    'no-new-func': 'error',
    'no-shadow': 'error',
    'no-redeclare': 'error',
    'no-unreachable': 'error',
    'no-dupe-keys': 'error',
    'no-self-compare': 'error',
    'no-unmodified-loop-condition': 'error',
    'no-constant-condition': ['error', { checkLoops: false }],
    'no-fallthrough': 'error',
    'no-loop-func': 'error',
    'no-throw-literal': 'error',
    strict: ['error', 'safe'],
};

module.exports = [
    {
        files: ['viewer/*.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'script',
            globals: { ...shared, ...browser, ...readonly(['module']) },
        },
        rules: {
            ...rules,
            strict: ['error', 'function'],
            'no-restricted-properties': ['error',
                ...['innerHTML', 'outerHTML', 'insertAdjacentHTML', 'write', 'writeln', 'createContextualFragment']
                    .map((property) => ({ property, message: 'record text reaches the page as text only' }))],
        },
    },
    {
        files: ['tests/viewer/*.js', 'tests/browser/*.js', 'bench/viewer*.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'commonjs',
            globals: { ...shared, ...node, ...browser },
        },
        rules,
    },
];
