// tintora --lsp beyond the open documents, driven through vscode-jsonrpc as
// VS Code's client drives it: the arguments clients add, the editor's
// process that the server ends with, the workspace scan (its findings for
// files never opened, its progress, the files watched on disk) and the
// chart panel's questions.
// Run: TINTORA_APP=… node --test tests/lsp/workspace.test.js (npm ci first)
'use strict';

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, after } = require('node:test');

const rpc = require('vscode-jsonrpc/node');
const lsp = require('vscode-languageserver-protocol');
const { stop } = require('./shutdown');

const APP = process.env.TINTORA_APP;
const FIXTURE = path.join(__dirname, '..', 'data', 'scan', 'src');

// Whatever a failed test left running, so that the run still ends
const started = new Set();
after(() => {
    for (const child of started)
        if (child.exitCode === null && child.signalCode === null)
            child.kill('SIGKILL');
});

// A server started as VS Code's client starts it, and what it sent
function startServer(extraArguments = ['--stdio']) {
    const child = spawn(APP, ['--lsp', ...extraArguments], { stdio: ['pipe', 'pipe', 'pipe'] });
    started.add(child);
    const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout),
                                                   new rpc.StreamMessageWriter(child.stdin));
    const seen = { notifications: [], requests: [], progress: [] };
    connection.onNotification((method, params) => seen.notifications.push({ method, params }));
    connection.onUnhandledProgress((params) => seen.progress.push(params));
    connection.onRequest((method, params) => { seen.requests.push({ method, params }); return null; });
    connection.listen();
    const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    return { child, connection, seen, exited };
}

async function waitFor(what, condition, deadline = 20000) {
    for (let waited = 0; waited < deadline; waited += 20) {
        const value = condition();
        if (value)
            return value;
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
    throw new Error(`waited in vain for ${what}`);
}

// The diagnostics last published for each document, by file name within `root`
function latestFindings(server, root) {
    const latest = new Map();
    for (const n of server.seen.notifications)
        if (n.method === 'textDocument/publishDiagnostics') {
            const file = path.relative(root, new URL(n.params.uri).pathname.replace(/%20/g, ' '));
            latest.set(decodeURIComponent(file), n.params.diagnostics);
        }
    return latest;
}

function uriOf(file) {
    return require('node:url').pathToFileURL(file).href;
}

test('the arguments that clients add, and the ones the server does not take', () => {
    // vscode-languageclient's stdio transport adds --stdio and --clientProcessId
    const answered = spawnSync(APP, ['--lsp', '--stdio', `--clientProcessId=${process.pid}`], { input: '', encoding: 'utf8' });
    assert.equal(answered.status, 1, answered.stderr);      // the input ended without exit
    assert.equal(answered.stderr, '');

    for (const [given, named] of [[['--socket=5007'], /standard input and output only \(--stdio\), not '--socket=5007'/],
                                  [['--pipe'], /not '--pipe'/],
                                  [['--node-ipc'], /not '--node-ipc'/],
                                  [['--stdio', '--verbose'], /--lsp does not take '--verbose'/],
                                  [['--clientProcessId=twelve'], /--clientProcessId needs a process number, not 'twelve'/],
                                  [['--clientProcessId'], /--clientProcessId needs a process number/],
                                  [['Source/Look.cpp'], /--lsp does not take 'Source\/Look.cpp'/]]) {
        const refused = spawnSync(APP, ['--lsp', ...given], { input: '', encoding: 'utf8' });
        assert.equal(refused.status, 2, given.join(' '));
        assert.match(refused.stderr, named);
        assert.equal(refused.stdout, '');
    }
});

test('the server ends with the editor\'s process, from the command line or from initialize', async () => {
    for (const how of ['argument', 'initialize']) {
        const editor = spawn('sleep', ['600']);
        started.add(editor);
        const server = startServer(how === 'argument' ? ['--stdio', `--clientProcessId=${editor.pid}`] : ['--stdio']);
        await server.connection.sendRequest(lsp.InitializeRequest.type,
                                            { processId: how === 'initialize' ? editor.pid : null, rootUri: null, capabilities: {} });

        // Still there while the editor is
        assert.ok((await server.connection.sendRequest('tintora/catalogue', {})).entries.length > 0);
        editor.kill('SIGKILL');
        assert.equal(await server.exited, 1, how);
        server.connection.dispose();
    }

    // A process that is not there (another PID namespace, say) is not taken for
    // gone: the server goes on, and says so in its log
    const server = startServer();
    await server.connection.sendRequest(lsp.InitializeRequest.type, { processId: 2 ** 31 - 2, rootUri: null, capabilities: {} });
    await waitFor('the log', () => server.seen.notifications.find((n) => n.method === 'window/logMessage'
                                                                        && /cannot be watched/.test(n.params.message)));
    assert.equal(await stop(server), 0);
});

test('the workspace scan: findings for files never opened, its progress, files changed on disk, and open documents', async () => {
    // The scan's fixture, with what the walk leaves out beside it
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tintora workspace '));
    fs.cpSync(FIXTURE, root, { recursive: true });
    const trap = 'const juce::Colour edge (0x336699);\n';
    for (const [file, text] of [['ui/Theme.h', trap], ['.gitignore', 'generated/\n'], ['generated/Made.h', trap],
                                ['.hidden/Secret.h', trap], ['build-linux/Out.h', trap], ['notes.txt', trap]]) {
        fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
        fs.writeFileSync(path.join(root, file), text);
    }

    const server = startServer();
    await server.connection.sendRequest(lsp.InitializeRequest.type, {
        processId: process.pid, rootUri: null, workspaceFolders: [{ uri: uriOf(root), name: 'fixture' }],
        capabilities: { window: { workDoneProgress: true }, workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } } });
    server.connection.sendNotification(lsp.InitializedNotification.type, {});

    // It asks to be told of the sources that change on disk
    const registration = await waitFor('the watcher', () => server.seen.requests.find((r) => r.method === 'client/registerCapability'));
    const watcher = registration.params.registrations[0];
    assert.equal(watcher.method, 'workspace/didChangeWatchedFiles');
    const glob = watcher.registerOptions.watchers[0].globPattern.match(/^\*\*\/\*\.\{(.*)\}$/);
    assert.ok(glob && ['h', 'hpp', 'cpp', 'c', 'inl'].every((e) => glob[1].split(',').includes(e)), glob);

    // The editor's own progress token (as a command run with one gives it)
    const totals = await server.connection.sendRequest(lsp.ExecuteCommandRequest.type,
                                                       { command: 'tintora.server.scanWorkspace', arguments: [], workDoneToken: 'scan-1' });
    assert.deepEqual(totals, { files: 4, literals: 25, warnings: 3, skipped: 2 });

    // Every finding of the tree, none of what it leaves out
    let findings = latestFindings(server, root);
    assert.deepEqual([...findings.keys()].sort(), ['Look.cpp', 'ui/Theme.h']);
    assert.deepEqual(findings.get('Look.cpp').map((d) => [d.range.start.line, d.code, d.source]),
                     [[9, 'alpha-trap', 'tintora'], [19, 'alpha-trap', 'tintora']]);
    // The declaration's whole literal, as --scan reports it
    assert.deepEqual(findings.get('ui/Theme.h')[0].range, { start: { line: 0, character: 6 }, end: { line: 0, character: 34 } });

    // Its progress on that token: begin (before any answer), end
    const reported = server.seen.progress.filter((p) => p.token === 'scan-1').map((p) => p.value);
    assert.equal(reported[0].kind, 'begin');
    assert.equal(reported[0].title, 'Scanning for JUCE colours');
    assert.deepEqual(reported.at(-1), { kind: 'end', message: '4 files, 3 warnings' });

    // On disk: a trap mended, a new one written, a file deleted, a file
    // made where the walk does not look
    fs.writeFileSync(path.join(root, 'ui/Theme.h'), 'const juce::Colour edge (0xff336699);\n');
    fs.writeFileSync(path.join(root, 'Fresh.cpp'), trap);
    fs.rmSync(path.join(root, 'Look.cpp'));
    fs.writeFileSync(path.join(root, 'generated/More.h'), trap);
    const published = server.seen.notifications.length;
    server.connection.sendNotification(lsp.DidChangeWatchedFilesNotification.type, { changes: [
        { uri: uriOf(path.join(root, 'ui/Theme.h')), type: lsp.FileChangeType.Changed },
        { uri: uriOf(path.join(root, 'Fresh.cpp')), type: lsp.FileChangeType.Created },
        { uri: uriOf(path.join(root, 'Look.cpp')), type: lsp.FileChangeType.Deleted },
        { uri: uriOf(path.join(root, 'generated/More.h')), type: lsp.FileChangeType.Created }] });
    await waitFor('the changes', () => server.seen.notifications.length >= published + 3);
    findings = latestFindings(server, root);
    assert.deepEqual([...findings].filter(([, d]) => d.length > 0).map(([file]) => file), ['Fresh.cpp']);
    assert.ok(!findings.has('generated/More.h'));

    // An open document has the say over the file on disk, and once closed
    // the disk's findings come back
    const fresh = uriOf(path.join(root, 'Fresh.cpp'));
    server.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type,
        { textDocument: { uri: fresh, languageId: 'cpp', version: 7, text: 'auto ok = juce::Colour (0xff336699);\n' } });
    await waitFor('the open document', () => server.seen.notifications.find((n) => n.params.uri === fresh && n.params.version === 7));
    assert.equal(latestFindings(server, root).get('Fresh.cpp').length, 0);

    // A second scan while it is open leaves its diagnostics alone
    const before = server.seen.notifications.filter((n) => n.params.uri === fresh).length;
    assert.equal((await server.connection.sendRequest(lsp.ExecuteCommandRequest.type, { command: 'tintora.server.scanWorkspace' })).warnings, 1);
    assert.equal(server.seen.notifications.filter((n) => n.params.uri === fresh).length, before);

    server.connection.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri: fresh } });
    await waitFor('the disk\'s findings', () => latestFindings(server, root).get('Fresh.cpp').length === 1);

    await assert.rejects(server.connection.sendRequest(lsp.ExecuteCommandRequest.type, { command: 'tintora.noSuchCommand' }),
                         (e) => e.code === lsp.ErrorCodes.InvalidParams);
    assert.equal(await stop(server), 0);
    fs.rmSync(root, { recursive: true, force: true });
});

test('a scan answers questions while it runs, and can be cancelled', async () => {
    // Enough files that the scan takes many steps
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tintora-many-'));
    for (let i = 0; i < 3000; ++i)
        fs.writeFileSync(path.join(root, `File${i}.cpp`), `auto c${i} = juce::Colour (0x${(i * 2654435761 % 0xffffff).toString(16).padStart(6, '0')});\n`.repeat(20));

    const server = startServer();
    await server.connection.sendRequest(lsp.InitializeRequest.type,
                                        { processId: null, rootUri: uriOf(root), capabilities: { window: { workDoneProgress: true } } });

    const source = new rpc.CancellationTokenSource();
    const scan = server.connection.sendRequest(lsp.ExecuteCommandRequest.type, { command: 'tintora.server.scanWorkspace' }, source.token);
    const catalogue = await server.connection.sendRequest('tintora/catalogue', {});
    assert.equal(catalogue.entries.length, 143);
    source.cancel();
    await assert.rejects(scan, (e) => e.code === lsp.LSPErrorCodes.RequestCancelled);

    // Stopped where it was: fewer files published than there are
    const published = latestFindings(server, root).size;
    assert.ok(published < 3000, `${published} files published`);

    // And whole when nobody cancels. Without a token of the editor's, the
    // server asks for one; what it shows on it once the editor has answered
    // (a scan that ends first shows nothing) begins and ends as progress must
    assert.equal((await server.connection.sendRequest(lsp.ExecuteCommandRequest.type, { command: 'tintora.server.scanWorkspace' })).files, 3000);
    const create = server.seen.requests.find((r) => r.method === 'window/workDoneProgress/create');
    assert.ok(create, 'the server asked for a progress token');
    const shown = server.seen.progress.filter((p) => p.token === create.params.token).map((p) => p.value.kind);
    assert.match(shown.join(' '), /^(begin( report)* end)?$/);
    assert.equal(await stop(server), 0);
    fs.rmSync(root, { recursive: true, force: true });
});

test('the chart panel\'s questions: the catalogue, the nearest colours, contrast and code', async () => {
    const server = startServer();
    await server.connection.sendRequest(lsp.InitializeRequest.type, { processId: null, rootUri: null, capabilities: {} });

    // The chart as the program lists it (tintora --list --format json)
    const { entries } = await server.connection.sendRequest('tintora/catalogue', {});
    const listed = spawnSync(APP, ['--list', '--format', 'json'], { encoding: 'utf8' }).stdout.trim().split('\n').map(JSON.parse);
    assert.deepEqual(entries.map((e) => [e.row, e.column, `juce::Colours::${e.name}`, e.value]),
                     listed.map((l) => [l.row, l.column, l.name, l.value]));
    const dodgerblue = entries.find((e) => e.name === 'dodgerblue');
    assert.deepEqual(dodgerblue, { id: dodgerblue.id, row: 'C', column: 10, name: 'dodgerblue', value: '0xff1e90ff',
                                   css: '#1e90ff', label: 'C 10 dodgerblue (0xff1e90ff)' });
    assert.equal(entries.find((e) => e.name === 'transparentBlack').css, '#00000000');
    assert.deepEqual([entries.at(-1).row, entries.at(-1).column], ['I', 7]);

    // The nearest, as --nearest answers
    for (const text of ['#1f8fff', 'Colour::fromRGB (200, 30, 90)', 'juce::Colour (0x1e90ff)', 'rgb(10 20 30 / 50%)']) {
        const answer = await server.connection.sendRequest('tintora/nearest', { text, count: 2 });
        const cli = JSON.parse(spawnSync(APP, ['--nearest', text, '--count', '2', '--format', 'json'], { encoding: 'utf8' }).stdout);
        assert.equal(answer.colour, cli.colour, text);
        assert.deepEqual(answer.nearest.map((n) => [n.name, n.value, n.deltaE]),
                         [cli, ...cli.runnersUp].map((n) => [n.name.replace('juce::Colours::', ''), n.value, n.deltaE]), text);
    }
    assert.deepEqual(await server.connection.sendRequest('tintora/nearest', { text: 'not a colour at all' }),
                     { input: 'not a colour at all', error: 'not a colour' });
    assert.equal((await server.connection.sendRequest('tintora/nearest', { text: 'navy' })).nearest.length, 3);

    // Contrast, as --contrast answers
    const onWhite = await server.connection.sendRequest('tintora/contrast', { background: 'white' });
    assert.equal(onWhite.entries.length, 143);
    for (const name of ['dodgerblue', 'black', 'yellow', 'navy']) {
        const entry = onWhite.entries.find((e) => e.id === entries.find((x) => x.name === name).id);
        const fields = spawnSync(APP, ['--contrast', name, 'white'], { encoding: 'utf8' }).stdout.trim().split('\t');
        assert.deepEqual([entry.shown, entry.normalAA, entry.normalAAA],
                         [fields[4], fields[5] === 'normal AA pass', fields[6] === 'normal AAA pass'], name);
    }
    assert.equal((await server.connection.sendRequest('tintora/contrast', { background: '#12345' })).error, 'not a colour');

    // Code in the document's style: juce:: where it writes it, else not
    const bare = 'file:///project/Bare.cpp';
    server.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type,
        { textDocument: { uri: bare, languageId: 'cpp', version: 1, text: 'using namespace juce;\nauto c = Colour (0xff000000);\n' } });
    for (const [textDocument, form, expected] of [[{ uri: bare }, 'name', 'Colours::dodgerblue'],
                                                  [{ uri: bare }, 'argb', 'Colour (0xff1e90ff)'],
                                                  [null, 'name', 'juce::Colours::dodgerblue'],
                                                  [{ uri: 'file:///not/open.cpp' }, 'argb', 'juce::Colour (0xff1e90ff)']])
        assert.equal((await server.connection.sendRequest('tintora/codeFor', { textDocument, id: dodgerblue.id, form })).text, expected);

    // Parameters that are not right get an error, never a guess
    for (const [method, params] of [['tintora/nearest', {}], ['tintora/nearest', { text: '#fff', count: 0 }],
                                    ['tintora/nearest', { text: 42 }], ['tintora/contrast', { background: null }],
                                    ['tintora/codeFor', { id: 9999 }], ['tintora/codeFor', { id: dodgerblue.id, form: 'css' }],
                                    ['tintora/codeFor', { id: 'C 10' }]])
        await assert.rejects(server.connection.sendRequest(method, params), (e) => e.code === lsp.ErrorCodes.InvalidParams,
                             `${method} ${JSON.stringify(params)}`);
    assert.equal(await stop(server), 0);
});

test('each folder\'s colours are read as the JUCE it builds against, or as the editor\'s setting says', async () => {
    // JUCE 8.0.11 added fromHSV (float, float, float, uint8): before it, the
    // uint8 128 is a float alpha, clipped to opaque
    const call = 'const auto wash = juce::Colour::fromHSV (0.1f, 0.2f, 0.3f, (juce::uint8) 128);\n';
    const asJuce7 = { red: 0x4c / 255, green: 0x46 / 255, blue: 0x3d / 255, alpha: 1 };
    const asJuce8 = { ...asJuce7, alpha: 0x80 / 255 };

    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tintora juce version '));
    const files = { 'juce7/CMakeLists.txt': 'cmake_minimum_required (VERSION 3.22)\nfind_package (JUCE 7.0.5 CONFIG REQUIRED)\n',
                    'juce7/Source/Wash.cpp': call, 'latest/Source/Wash.cpp': call };
    for (const [file, text] of Object.entries(files)) {
        fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
        fs.writeFileSync(path.join(root, file), text);
    }
    const juce7 = uriOf(path.join(root, 'juce7/Source/Wash.cpp'));
    const latest = uriOf(path.join(root, 'latest/Source/Wash.cpp'));
    const outside = 'untitled:Untitled-1';
    const folders = [{ uri: uriOf(path.join(root, 'juce7')), name: 'juce7' }, { uri: uriOf(path.join(root, 'latest')), name: 'latest' }];

    async function colourOf(server, uri) {
        const found = await server.connection.sendRequest(lsp.DocumentColorRequest.type, { textDocument: { uri } });
        assert.equal(found.length, 1, uri);
        const { red, green, blue, alpha } = found[0].color;
        return Object.fromEntries(Object.entries({ red, green, blue, alpha }).map(([k, v]) => [k, Math.round(v * 255) / 255]));
    }
    const rounded = (c) => Object.fromEntries(Object.entries(c).map(([k, v]) => [k, Math.round(v * 255) / 255]));
    const logs = (server) => server.seen.notifications.filter((n) => n.method === 'window/logMessage').map((n) => n.params);

    async function started(initializationOptions) {
        const server = startServer();
        await server.connection.sendRequest(lsp.InitializeRequest.type, {
            processId: null, rootUri: null, workspaceFolders: folders, initializationOptions,
            capabilities: { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } } });
        server.connection.sendNotification(lsp.InitializedNotification.type, {});
        return server;
    }

    // Found from each folder's files: the scan of the files on disk reads them so too
    let server = await started(undefined);
    const totals = await server.connection.sendRequest(lsp.ExecuteCommandRequest.type, { command: 'tintora.server.scanWorkspace' });
    assert.equal(totals.files, 2);
    const fromDisk = latestFindings(server, root);
    for (const [uri, text] of [[juce7, call], [latest, call], [outside, call]])
        server.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, { textDocument: { uri, languageId: 'cpp', version: 1, text } });
    assert.deepEqual(await colourOf(server, juce7), rounded(asJuce7));
    assert.deepEqual(await colourOf(server, latest), rounded(asJuce8));
    assert.deepEqual(await colourOf(server, outside), rounded(asJuce8));      // in no folder: the latest known
    assert.ok(logs(server).some((l) => /juce7 builds against JUCE 7\.0\.5, as CMakeLists\.txt \(find_package\) says/.test(l.message)),
              JSON.stringify(logs(server)));
    assert.ok(logs(server).some((l) => /nothing in .*latest says which JUCE it builds against: .* JUCE 8\.0\.12/.test(l.message)));

    // A file on disk is read as its open document is: the same findings
    const opened = async (uri) => (await waitFor(`diagnostics of ${uri}`, () => server.seen.notifications.find(
        (n) => n.method === 'textDocument/publishDiagnostics' && n.params.uri === uri && n.params.version === 1))).params.diagnostics;
    const codes = (diagnostics) => (diagnostics ?? []).map((d) => d.code).sort();
    assert.deepEqual(codes(fromDisk.get('juce7/Source/Wash.cpp')), codes(await opened(juce7)));
    assert.deepEqual(codes(fromDisk.get('latest/Source/Wash.cpp')), codes(await opened(latest)));

    // The folder's build files change on disk: its documents are read again
    // as the JUCE they now say
    const registration = await waitFor('the watcher', () => server.seen.requests.find((r) => r.method === 'client/registerCapability'));
    const globs = registration.params.registrations[0].registerOptions.watchers.map((w) => w.globPattern);
    assert.ok(globs.some((g) => g.includes('CMakeLists.txt') && g.includes('*.jucer')), globs);
    fs.writeFileSync(path.join(root, 'latest/CMakeLists.txt'), 'include (FetchContent)\nFetchContent_Declare (JUCE GIT_REPOSITORY https://github.com/juce-framework/JUCE.git GIT_TAG 7.0.12)\n');
    server.connection.sendNotification(lsp.DidChangeWatchedFilesNotification.type,
        { changes: [{ uri: uriOf(path.join(root, 'latest/CMakeLists.txt')), type: lsp.FileChangeType.Created }] });
    assert.deepEqual(await colourOf(server, latest), rounded(asJuce7));
    assert.deepEqual(await colourOf(server, juce7), rounded(asJuce7));
    assert.equal(await stop(server), 0);
    fs.rmSync(path.join(root, 'latest/CMakeLists.txt'));

    // The editor's setting over every folder's files; one that is not a
    // version is said to be wrong and left out
    for (const [juceVersion, expected, told] of [
        ['7.0.5', { juce7: asJuce7, latest: asJuce7, outside: asJuce7 }, /read as JUCE 7\.0\.5 reads them, as the juceVersion setting says/],
        ['8.0.11', { juce7: asJuce8, latest: asJuce8, outside: asJuce8 }, /read as JUCE 8\.0\.11/],
        ['', { juce7: asJuce7, latest: asJuce8, outside: asJuce8 }, null],
        ['8.0.x', { juce7: asJuce7, latest: asJuce8, outside: asJuce8 }, /juceVersion "8\.0\.x" is not a JUCE version such as 7\.0\.5/],
        [7, { juce7: asJuce7, latest: asJuce8, outside: asJuce8 }, /juceVersion "7" is not a JUCE version/]]) {
        server = await started({ juceVersion });
        for (const [uri, name] of [[juce7, 'juce7'], [latest, 'latest'], [outside, 'outside']]) {
            server.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, { textDocument: { uri, languageId: 'cpp', version: 1, text: call } });
            assert.deepEqual(await colourOf(server, uri), rounded(expected[name]), `${juceVersion}: ${name}`);
        }
        if (told)
            assert.ok(logs(server).some((l) => told.test(l.message)), `${juceVersion}: ${JSON.stringify(logs(server))}`);
        if (juceVersion === '8.0.x' || juceVersion === 7)
            assert.ok(logs(server).some((l) => l.type === lsp.MessageType.Error), juceVersion);
        assert.equal(await stop(server), 0);
    }
    fs.rmSync(root, { recursive: true, force: true });
});
