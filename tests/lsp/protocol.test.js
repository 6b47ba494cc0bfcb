// tintora --lsp driven from Node through vscode-jsonrpc and the protocol's
// 3.17 types: the lifecycle, position encodings, documents opened and edited
// (incrementally and whole), colours, picker forms, hovers, diagnostics and
// their quick fixes, cancellation, and the errors a client can cause.
// Run: TINTORA_APP=… node --test tests/lsp/protocol.test.js (npm ci first)
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const rpc = require('vscode-jsonrpc/node');
const lsp = require('vscode-languageserver-protocol');
const { stop } = require('./shutdown');

// The server's command: the Linux program, or another given as a JSON list
// (the Wine test runs ["wine", "…/Tintora.exe", "--lsp"])
const COMMAND = process.env.TINTORA_LSP_COMMAND ? JSON.parse(process.env.TINTORA_LSP_COMMAND)
                                                : [process.env.TINTORA_APP, '--lsp'];
const FIXTURE = path.join(__dirname, '..', 'data', 'scan', 'src');
const LOOK = fs.readFileSync(path.join(FIXTURE, 'Look.cpp'), 'utf8');
const URI = 'file:///project/Source/Look.cpp';

// A server and the connection to it; its exit code once it has gone
function startServer() {
    const child = spawn(COMMAND[0], COMMAND.slice(1), { stdio: ['pipe', 'pipe', 'pipe'] });
    const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout),
                                                   new rpc.StreamMessageWriter(child.stdin));
    const notifications = [];
    connection.onNotification((method, params) => notifications.push({ method, params }));
    connection.listen();
    const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    return { child, connection, notifications, exited };
}

async function initialise(server, encodings = ['utf-16']) {
    return server.connection.sendRequest(lsp.InitializeRequest.type, {
        processId: process.pid, rootUri: null,
        capabilities: { general: { positionEncodings: encodings } } });
}

// Waits for the next publishDiagnostics for a document version
async function diagnosticsFor(server, uri, version) {
    for (let waited = 0; waited < 10000; waited += 10) {
        const found = server.notifications.find((n) => n.method === 'textDocument/publishDiagnostics'
                                                     && n.params.uri === uri && n.params.version === version);
        if (found)
            return found.params.diagnostics;
        await new Promise((resolve) => setTimeout(resolve, 10));
    }
    throw new Error(`no diagnostics for ${uri} version ${version}`);
}

function open(server, uri, text, version = 1, languageId = 'cpp') {
    return server.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type,
                                              { textDocument: { uri, languageId, version, text } });
}

const range = (line, start, end) => ({ start: { line, character: start }, end: { line, character: end } });

test('the lifecycle: capabilities, the order of things, and exit codes', async () => {
    const server = startServer();

    // Before initialize: requests are refused, notifications dropped
    await assert.rejects(server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: URI } }),
                         (e) => e.code === lsp.ErrorCodes.ServerNotInitialized);

    const result = await initialise(server);
    assert.deepEqual(result.capabilities, {
        positionEncoding: 'utf-16',
        textDocumentSync: { openClose: true, change: lsp.TextDocumentSyncKind.Incremental },
        colorProvider: true, hoverProvider: true,
        codeActionProvider: { codeActionKinds: ['quickfix'] },
        executeCommandProvider: { commands: ['tintora.server.scanWorkspace'] },
        workspace: { workspaceFolders: { supported: true, changeNotifications: true } } });
    assert.equal(result.serverInfo.name, 'Tintora');
    server.connection.sendNotification(lsp.InitializedNotification.type, {});

    await assert.rejects(initialise(server), (e) => e.code === lsp.ErrorCodes.InvalidRequest);
    await assert.rejects(server.connection.sendRequest('workspace/noSuchThing', {}),
                         (e) => e.code === lsp.ErrorCodes.MethodNotFound);
    server.connection.sendNotification('$/noSuchNotification', {});
    await assert.rejects(server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: 'file:///never.cpp' } }),
                         (e) => e.code === lsp.ErrorCodes.InvalidParams);

    await server.connection.sendRequest(lsp.ShutdownRequest.type);
    await assert.rejects(server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: URI } }),
                         (e) => e.code === lsp.ErrorCodes.InvalidRequest);
    server.connection.sendNotification(lsp.ExitNotification.type);
    assert.equal(await server.exited, 0);
    server.connection.dispose();

    // Exit without shutdown: 1
    const hasty = startServer();
    await initialise(hasty);
    hasty.connection.sendNotification(lsp.ExitNotification.type);
    assert.equal(await hasty.exited, 1);
    hasty.connection.dispose();
});

test('colours, picker forms, hovers, diagnostics and fixes of a document, and after edits', async () => {
    const server = startServer();
    await initialise(server);
    open(server, URI, LOOK);

    // The two alpha traps of the fixture, as warnings
    const diagnostics = await diagnosticsFor(server, URI, 1);
    assert.deepEqual(diagnostics.map((d) => [d.range.start.line, d.code, d.severity, d.source]),
                     [[9, 'alpha-trap', lsp.DiagnosticSeverity.Warning, 'tintora'],
                      [19, 'alpha-trap', lsp.DiagnosticSeverity.Warning, 'tintora']]);

    // Every literal of the fixture's table, with its colour as JUCE reads it
    const colours = await server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: URI } });
    const table = fs.readFileSync(path.join(FIXTURE, '..', 'expected.tsv'), 'utf8').split('\n')
        .filter((line) => line.startsWith('src/Look.cpp\t')).map((line) => line.split('\t'));
    assert.equal(colours.length, table.length);
    const hex = (c) => '0x' + [c.alpha, c.red, c.green, c.blue].map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
    assert.deepEqual(colours.map((c) => [c.range.start.line + 1, hex(c.color)]), table.map((row) => [Number(row[1]), row[4]]));
    const trap = colours.find((c) => c.range.start.line === 9);
    assert.deepEqual(trap.range, range(9, 22, 45));
    assert.equal(trap.color.alpha, 0);
    const halfRed = colours.find((c) => c.range.start.line === 13);
    assert.ok(Math.abs(halfRed.color.alpha - 128 / 255) < 1e-6);
    // A declaration's colour stands between its brackets
    assert.deepEqual(colours.find((c) => c.range.start.line === 8).range, range(8, 27, 40));

    // The picker: the exact name first, then the number and fromRGB, in the
    // file's juce:: style; a translucent colour by fromRGBA; CSS in a string
    const present = (color, where) => server.connection.sendRequest(lsp.ColorPresentationRequest.type,
                                                                     { textDocument: { uri: URI }, color, range: where });
    const dodgerblue = { red: 30 / 255, green: 144 / 255, blue: 1, alpha: 1 };
    let forms = await present(dodgerblue, trap.range);
    assert.deepEqual(forms.map((f) => f.label), ['juce::Colours::dodgerblue', 'juce::Colour (0xff1e90ff)', 'juce::Colour::fromRGB (30, 144, 255)']);
    assert.deepEqual(forms[0].textEdit, { range: trap.range, newText: 'juce::Colours::dodgerblue' });
    forms = await present({ red: 0.2, green: 0.4, blue: 0.6, alpha: 0.5 }, trap.range);
    assert.deepEqual(forms.map((f) => f.label), ['juce::Colour (0x80336699)', 'juce::Colour::fromRGBA (51, 102, 153, 128)']);
    const bare = colours.find((c) => c.range.start.line === 12);     // Colour::fromRGB, written without juce::
    forms = await present(dodgerblue, bare.range);
    assert.equal(forms[0].label, 'Colours::dodgerblue');
    const css = colours.find((c) => c.range.start.line === 23);
    forms = await present(dodgerblue, css.range);
    assert.deepEqual(forms.map((f) => f.label), ['#1e90ff']);

    // Hover: the colour, the nearest and two more. Editors show the
    // diagnostic beside it, so the trap is said there only, and both write
    // the distance one way
    const hover = await server.connection.sendRequest(lsp.HoverRequest.type,
                                                      { textDocument: { uri: URI }, position: { line: 9, character: 30 } });
    assert.equal(hover.contents.kind, 'markdown');
    assert.match(hover.contents.value, /^\*\*0x001e90ff\*\* as JUCE reads `juce::Colour \(0x1e90ff\)`\n/);
    assert.match(hover.contents.value, /Then: `juce::Colours::/);
    assert.doesNotMatch(hover.contents.value, /six hex digits|trap/i);
    assert.doesNotMatch(hover.contents.value, /fully transparent/, 'the diagnostic beside it says so');
    // Transparent and no trap: the hover is the one to say it
    const octal = await server.connection.sendRequest(lsp.HoverRequest.type,
                                                      { textDocument: { uri: URI }, position: { line: 11, character: 30 } });
    assert.match(octal.contents.value, /^\*\*0x000001ff\*\* as JUCE reads `Colour \(0777\)` \(alpha 0: fully transparent\)/);
    assert.match(diagnostics[0].message, /six hex digits: JUCE reads this as 0x001e90ff, fully transparent; write 0xff1e90ff for the opaque colour \(nearest juce::Colours::dodgerblue, ΔE₀₀ 0\.00\)$/);
    for (const text of [hover.contents.value, ...diagnostics.map((d) => d.message)])
        assert.doesNotMatch(text, /dE00/);
    const plain = await server.connection.sendRequest(lsp.HoverRequest.type,
                                                      { textDocument: { uri: URI }, position: { line: 7, character: 30 } });
    assert.match(plain.contents.value, /Nearest JUCE colour: `juce::Colours::black` \(0xff000000\), ΔE₀₀ 11\.17/);
    for (const position of [{ line: 0, character: 5 }, { line: 9999, character: 0 }, { line: 9, character: 99999 }])
        assert.equal(await server.connection.sendRequest(lsp.HoverRequest.type, { textDocument: { uri: URI }, position }), null);

    // Quick fixes: the trap's opaque form (preferred, with its diagnostic)
    const actions = await server.connection.sendRequest(lsp.CodeActionRequest.type,
        { textDocument: { uri: URI }, range: range(9, 0, 50), context: { diagnostics } });
    assert.equal(actions.length, 1);
    assert.equal(actions[0].kind, lsp.CodeActionKind.QuickFix);
    assert.equal(actions[0].isPreferred, true);
    assert.deepEqual(actions[0].edit.changes[URI], [{ range: range(9, 36, 44), newText: '0xff1e90ff' }]);
    assert.deepEqual(actions[0].diagnostics, [diagnostics[0]]);
    const named = await server.connection.sendRequest(lsp.CodeActionRequest.type,
        { textDocument: { uri: URI }, range: range(12, 30, 31), context: { diagnostics: [] } });
    assert.deepEqual(named.map((a) => a.edit.changes[URI][0].newText), ['Colours::dodgerblue']);
    assert.deepEqual(await server.connection.sendRequest(lsp.CodeActionRequest.type,
        { textDocument: { uri: URI }, range: range(9, 0, 50), context: { diagnostics: [], only: ['refactor'] } }), []);

    // An incremental edit: the fix applied by hand; the warning goes, and
    // the colour is opaque dodgerblue
    server.connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
        textDocument: { uri: URI, version: 2 },
        contentChanges: [{ range: range(9, 36, 44), text: '0xff1e90ff' }] });
    assert.deepEqual((await diagnosticsFor(server, URI, 2)).map((d) => d.range.start.line), [19]);
    const after = await server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: URI } });
    assert.equal(hex(after.find((c) => c.range.start.line === 9).color), '0xff1e90ff');

    // A whole new text
    server.connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
        textDocument: { uri: URI, version: 3 }, contentChanges: [{ text: 'auto c = juce::Colour (0x00ff00);\n' }] });
    assert.deepEqual((await diagnosticsFor(server, URI, 3)).map((d) => d.message.slice(0, 20)), ['six hex digits: JUCE']);

    // Closed: its diagnostics cleared, and it is no longer there to ask about
    server.connection.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri: URI } });
    await assert.rejects(server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: URI } }),
                         (e) => e.code === lsp.ErrorCodes.InvalidParams);
    assert.ok(server.notifications.some((n) => n.method === 'textDocument/publishDiagnostics'
                                             && n.params.uri === URI && n.params.diagnostics.length === 0));
    assert.equal(await stop(server), 0);
});

test('columns in UTF-8 when the editor offers them, UTF-16 otherwise', async () => {
    const text = '/* gr\u00fcn \u{1F600} */ auto c = juce::Colour (0xff008000);\n';
    for (const [encodings, expected, start] of [[['utf-8', 'utf-16'], 'utf-8', 26], [['utf-32'], 'utf-16', 23]]) {
        const server = startServer();
        assert.equal((await initialise(server, encodings)).capabilities.positionEncoding, expected);
        open(server, 'file:///wide.cpp', text);
        const colours = await server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: 'file:///wide.cpp' } });
        assert.equal(colours[0].range.start.character, start, expected);

        // An edit in the same units lands where it should
        server.connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
            textDocument: { uri: 'file:///wide.cpp', version: 2 },
            contentChanges: [{ range: range(0, start + 14, start + 24), text: '0x80ff0000' }] });
        const edited = await server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: 'file:///wide.cpp' } });
        assert.equal(hex8(edited[0].color), '0x80ff0000', expected);
        assert.equal(await stop(server), 0);
    }
});

function hex8(c) {
    return '0x' + [c.alpha, c.red, c.green, c.blue].map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
}

test('a cancelled request waiting behind others is answered as cancelled', async () => {
    const server = startServer();
    await initialise(server);
    // A large document, so that each answer takes a while
    const big = Array.from({ length: 5000 }, (_, i) => `auto c${i} = juce::Colour (0xff${(i * 2654435761 % 0xffffff).toString(16).padStart(6, '0')});`).join('\n');
    open(server, 'file:///big.cpp', big);
    await diagnosticsFor(server, 'file:///big.cpp', 1);

    const requests = [];
    for (let i = 0; i < 30; ++i)
        requests.push(server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: 'file:///big.cpp' } }));
    const source = new rpc.CancellationTokenSource();
    const last = server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: 'file:///big.cpp' } }, source.token);
    source.cancel();

    await assert.rejects(last, (e) => e.code === lsp.LSPErrorCodes.RequestCancelled);
    assert.equal((await requests[0]).length, 5000);
    await Promise.all(requests);
    assert.equal(await stop(server), 0);
});

test('documents that are not C or C++ are followed but have no colours', async () => {
    const server = startServer();
    await initialise(server);
    open(server, 'file:///notes.md', 'juce::Colour (0x1e90ff)', 1, 'markdown');
    open(server, 'file:///theme.inl', 'juce::Colour (0x1e90ff)', 1, '');
    assert.deepEqual(await server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: 'file:///notes.md' } }), []);
    assert.equal((await server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri: 'file:///theme.inl' } })).length, 1);
    assert.equal(await stop(server), 0);
});
