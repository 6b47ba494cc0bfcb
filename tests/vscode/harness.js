'use strict';
// A real VS Code for the tests: code-server (VS Code's web build) on
// loopback, in a Chromium that puppeteer-core drives. Every run gets new
// folders for its settings, extensions and browser, and its own copy of the
// fixture, since a quick fix is saved to disk.
//
// Everything waits for a state of the page with a deadline; nothing sleeps a
// fixed time to prove a point.

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { createRequire } = require('node:module');

const REPO = path.resolve(__dirname, '..', '..');
const TOOLS = process.env.TINTORA_VSCODE_TOOLS;
if (!TOOLS) {
    throw new Error('TINTORA_VSCODE_TOOLS is not set: start the test with tests/vscode/run');
}
const puppeteer = createRequire(path.join(TOOLS, 'package.json'))('puppeteer-core');
const CODE_SERVER = path.join(TOOLS, 'node_modules', 'code-server', 'out', 'node', 'entry.js');

// The browser itself, not Debian's wrapper script around it
const CHROMIUM = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'].find((p) => fs.existsSync(p));

const ARTEFACTS = process.env.TINTORA_ARTEFACTS
    ? path.join(process.env.TINTORA_ARTEFACTS, 'vscode')
    : path.join(REPO, 'build', 'test-artefacts', 'vscode');

// Start-up of the workbench and the extension host is the slow part on two
// cores; the deadlines are for a machine much slower than needed
const LONG = 180_000;
const SHORT = 60_000;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls fn until it returns something truthy; fails with what it waited for. */
async function waitFor(what, fn, { timeout = SHORT, interval = 100 } = {}) {
    const deadline = Date.now() + timeout;
    let lastError;
    for (;;) {
        try {
            const value = await fn();
            if (value) {
                return value;
            }
        } catch (error) {
            lastError = error;
        }
        if (Date.now() > deadline) {
            throw new Error(`timed out after ${timeout / 1000} s waiting for ${what}` +
                            (lastError ? ` (last error: ${lastError.message})` : ''));
        }
        await delay(interval);
    }
}

function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.unref();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

function isExecutable(file) {
    try {
        fs.accessSync(file, fs.constants.X_OK);
        return fs.statSync(file).isFile();
    } catch {
        return false;
    }
}

/** PATH less every folder that holds a tintora: the extension must use its own. */
function pathWithoutTintora(searchPath = process.env.PATH ?? '') {
    return searchPath.split(path.delimiter)
        .filter((dir) => dir && !['tintora', 'Tintora'].some((name) => isExecutable(path.join(dir, name))))
        .join(path.delimiter);
}

function copyTree(from, to) {
    fs.cpSync(from, to, { recursive: true });
}

const QUIET_SETTINGS = {
    'files.hotExit': 'off',
    'editor.cursorBlinking': 'solid',
    'workbench.startupEditor': 'none',
    'workbench.tips.enabled': false,
    'workbench.enableExperiments': false,
    'workbench.welcomePage.walkthroughs.openOnInstall': false,
    'telemetry.telemetryLevel': 'off',
    'security.workspace.trust.enabled': false,
    'extensions.autoUpdate': false,
    'extensions.autoCheckUpdates': false,
    'extensions.ignoreRecommendations': true,
    'update.mode': 'none',
    'git.enabled': false,
    'explorer.compactFolders': false,
    'chat.disableAIFeatures': true,
    // a click on a swatch opens the picker; a pointer over a colour shows
    // the hover alone
    'editor.colorDecoratorsActivatedOn': 'click',
    'editor.minimap.enabled': false,
    'window.commandCenter': false,
    'workbench.secondarySideBar.defaultVisibility': 'hidden',
};

class CodeServer {
    /**
     * name: a word for the artefacts' and temporary folders' names
     * settings: the user's settings on top of the quiet ones
     */
    constructor(name, settings = {}) {
        this.name = name;
        this.root = fs.mkdtempSync(path.join(os.tmpdir(), `tintora-vscode-${name}-`));
        this.userData = path.join(this.root, 'user-data');
        this.extensions = path.join(this.root, 'extensions');
        this.home = path.join(this.root, 'home');
        for (const dir of [path.join(this.userData, 'User'), this.extensions, this.home]) {
            fs.mkdirSync(dir, { recursive: true });
        }
        fs.writeFileSync(path.join(this.userData, 'User', 'settings.json'),
                         JSON.stringify({ ...QUIET_SETTINGS, ...settings }, null, 2));
        this.log = path.join(this.root, 'code-server.log');
        this.env = {
            ...process.env,
            PATH: pathWithoutTintora(),
            // its own config file and data, none of the user's
            XDG_CONFIG_HOME: path.join(this.home, '.config'),
            XDG_DATA_HOME: path.join(this.home, '.local', 'share'),
            XDG_CACHE_HOME: path.join(this.home, '.cache'),
            // an extension gallery that answers at once, on loopback: no
            // looking for the internet
            EXTENSIONS_GALLERY: JSON.stringify({
                serviceUrl: 'http://127.0.0.1:9/gallery',
                itemUrl: 'http://127.0.0.1:9/item',
                resourceUrlTemplate: 'http://127.0.0.1:9/resource',
            }),
        };
        delete this.env.TINTORA_VSCODE_TOOLS;
        this.artefacts = path.join(ARTEFACTS, name);
        fs.rmSync(this.artefacts, { recursive: true, force: true });
        fs.mkdirSync(this.artefacts, { recursive: true });
        this.shots = 0;
    }

    /** A fresh copy of a fixture folder, for this run alone. */
    copyFixture(from, name = path.basename(from)) {
        const to = path.join(this.root, name);
        copyTree(from, to);
        return to;
    }

    commonArgs() {
        return ['--user-data-dir', this.userData, '--extensions-dir', this.extensions,
                '--config', path.join(this.root, 'config.yaml')];
    }

    /** code-server's own command line, with the run's folders; returns its output. */
    cli(...args) {
        const result = spawnSync(process.execPath, [CODE_SERVER, ...this.commonArgs(), ...args],
                                 { env: this.env, encoding: 'utf8', timeout: LONG });
        fs.appendFileSync(this.log, `$ code-server ${args.join(' ')}\n${result.stdout}${result.stderr}\n`);
        if (result.error) {
            throw result.error;
        }
        return result;
    }

    installExtension(vsix) {
        const which = spawnSync('sh', ['-c', 'command -v tintora Tintora'], { env: this.env, encoding: 'utf8' });
        const result = this.cli('--install-extension', vsix);
        return { ...result, tintoraOnPath: which.stdout.trim() };
    }

    installedExtensions() {
        return this.cli('--list-extensions', '--show-versions').stdout.split('\n').map((l) => l.trim()).filter(Boolean);
    }

    async start() {
        fs.writeFileSync(path.join(this.root, 'config.yaml'), 'auth: none\ncert: false\n');
        this.port = await freePort();
        const args = [CODE_SERVER, ...this.commonArgs(),
                      '--bind-addr', `127.0.0.1:${this.port}`, '--auth', 'none',
                      '--disable-telemetry', '--disable-update-check', '--disable-workspace-trust',
                      '--disable-getting-started-override', '--ignore-last-opened'];
        const out = fs.openSync(this.log, 'a');
        this.process = spawn(process.execPath, args, { env: this.env, stdio: ['ignore', out, out], detached: true });
        fs.closeSync(out);
        this.exited = null;
        this.process.on('exit', (code, signal) => { this.exited = { code, signal }; });

        const url = `http://127.0.0.1:${this.port}/healthz`;
        await waitFor(`code-server to answer on port ${this.port} (log: ${this.log})`, async () => {
            if (this.exited) {
                throw new Error(`code-server exited: ${JSON.stringify(this.exited)}\n${fs.readFileSync(this.log, 'utf8')}`);
            }
            const response = await fetch(url).catch(() => null);
            return response?.ok;
        }, { timeout: LONG, interval: 250 });
    }

    async openBrowser() {
        const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                      '--disable-component-update', '--disable-sync', '--disable-default-apps',
                      '--password-store=basic', '--window-size=1600,1000', '--lang=en-GB'];
        if (process.getuid?.() === 0) {
            args.push('--no-sandbox');
        }
        this.browser = await puppeteer.launch({
            executablePath: CHROMIUM,
            headless: true,
            userDataDir: path.join(this.root, 'chromium'),
            args,
            defaultViewport: { width: 1600, height: 1000 },
            protocolTimeout: LONG,
        });
        [this.page] = await this.browser.pages();
        this.page.setDefaultTimeout(SHORT);
        this.consoleLog = path.join(this.artefacts, 'browser-console.log');
        this.page.on('console', (m) => fs.appendFileSync(this.consoleLog, `[${m.type()}] ${m.text()}\n`));
        this.page.on('pageerror', (e) => fs.appendFileSync(this.consoleLog, `[pageerror] ${e.message}\n`));
        return this.page;
    }

    /** Opens the workbench on a folder (or a .code-workspace file) and waits for its Explorer. */
    async openWorkbench(folderOrWorkspace) {
        const query = folderOrWorkspace.endsWith('.code-workspace') ? 'workspace' : 'folder';
        await this.page.goto(`http://127.0.0.1:${this.port}/?${query}=${encodeURIComponent(folderOrWorkspace)}`,
                             { waitUntil: 'domcontentloaded', timeout: LONG });
        await waitFor('the workbench and its Explorer', () => this.page.evaluate(() =>
            document.querySelector('.monaco-workbench') &&
            document.querySelectorAll('.explorer-folders-view .monaco-list-row').length > 0), { timeout: LONG });
    }

    async screenshot(what) {
        this.shots += 1;
        const file = path.join(this.artefacts, `${String(this.shots).padStart(2, '0')}-${what}.png`);
        await this.page.screenshot({ path: file });
        return file;
    }

    async stop() {
        // The page as it was last: what a failure was looking at
        try {
            if (this.page) {
                await this.screenshot('last');
            }
        } catch { /* no page to take */ }
        try {
            await this.browser?.close();
        } catch { /* the browser may be gone already */ }
        if (this.process && !this.exited) {
            try {
                process.kill(-this.process.pid, 'SIGTERM');
            } catch { /* gone */ }
            await waitFor('code-server to stop', () => this.exited, { timeout: 20_000 }).catch(() => {
                try {
                    process.kill(-this.process.pid, 'SIGKILL');
                } catch { /* gone */ }
            });
        }
        // What the next person reading a failure wants: the logs
        fs.copyFileSync(this.log, path.join(this.artefacts, 'code-server.log'));
        const logs = path.join(this.userData, 'logs');
        if (fs.existsSync(logs)) {
            copyTree(logs, path.join(this.artefacts, 'logs'));
        }
        fs.rmSync(this.root, { recursive: true, force: true });
    }
}

//------------------------------------------------------------------------------
// The workbench's DOM

/** Presses a key chord such as 'Control+Shift+P' or 'F1'. */
async function chord(page, keys) {
    const parts = keys.split('+');
    for (const key of parts.slice(0, -1)) {
        await page.keyboard.down(key);
    }
    await page.keyboard.press(parts.at(-1));
    for (const key of parts.slice(0, -1).reverse()) {
        await page.keyboard.up(key);
    }
}

/** Runs a command by its title from the Command Palette (F1). */
async function runCommand(page, title) {
    await chord(page, 'F1');
    const input = '.quick-input-widget .quick-input-box input';
    await page.waitForSelector(input, { visible: true });
    await page.type(input, title);
    await waitFor(`"${title}" in the Command Palette`, () => page.evaluate((title) => {
        const first = document.querySelector('.quick-input-widget .monaco-list-row[data-index="0"]');
        return first && first.getAttribute('aria-label')?.startsWith(title);
    }, title));
    await chord(page, 'Enter');
    await waitFor('the Command Palette to close', () => page.evaluate(() => {
        const widget = document.querySelector('.quick-input-widget');
        return !widget || widget.style.display === 'none' || widget.offsetParent === null;
    }));
}

/** The Explorer's rows as { label, level, expanded }. */
function explorerRows(page) {
    return page.evaluate(() => [...document.querySelectorAll('.explorer-folders-view .monaco-list-row')].map((row) => ({
        label: row.querySelector('.label-name')?.textContent ?? '',
        level: Number(row.getAttribute('aria-level')),
        expanded: row.getAttribute('aria-expanded'),
        index: Number(row.getAttribute('data-index')),
    })));
}

async function clickExplorerRow(page, label, level) {
    const selector = `.explorer-folders-view .monaco-list-row[aria-level="${level}"]`;
    const handle = await waitFor(`"${label}" in the Explorer`, async () => {
        for (const row of await page.$$(selector)) {
            if (await row.evaluate((r, label) => r.querySelector('.label-name')?.textContent === label, label)) {
                return row;
            }
        }
        return null;
    });
    await handle.click();
}

/**
 * Opens a file from the Explorer: the folders of relative path `file` are
 * expanded in turn, then the file is clicked; level 1 is the workspace
 * folder itself when `root` (its name) is given, as in a multi-root workspace.
 * Resolves once its editor is the active one.
 */
async function openFromExplorer(page, file, root = null) {
    const parts = file.split('/');
    let level = 1;
    const folders = root ? [root, ...parts.slice(0, -1)] : parts.slice(0, -1);
    for (const folder of folders) {
        const rows = await explorerRows(page);
        const row = rows.find((r) => r.label === folder && r.level === level);
        if (!row || row.expanded !== 'true') {
            await clickExplorerRow(page, folder, level);
            await waitFor(`the folder ${folder} to open in the Explorer`, async () =>
                (await explorerRows(page)).some((r) => r.label === folder && r.level === level && r.expanded === 'true'));
        }
        level += 1;
    }
    const name = parts.at(-1);
    await clickExplorerRow(page, name, level);
    await waitFor(`${name}'s editor`, () => activeEditorIs(page, name));
}

function activeEditorIs(page, name) {
    return page.evaluate((name) => {
        const group = document.querySelector('.editor-group-container.active');
        const tab = group?.querySelector('.tab.active');
        return tab?.getAttribute('aria-label')?.startsWith(name) && group.querySelector('.monaco-editor .view-lines') !== null;
    }, name);
}

// Runs in the page: the text editor showing `name` (the editor of the group
// whose active tab is that file)
const FIND_EDITOR = `(name) => {
    for (const group of document.querySelectorAll('.editor-group-container')) {
        const tab = group.querySelector('.tab.active');
        if (tab && tab.getAttribute('aria-label')?.startsWith(name)) {
            return group.querySelector('.monaco-editor');
        }
    }
    return null;
}`;

// Runs in the page: that editor's shown lines, each with its number (lines
// and their numbers are drawn in two layers, matched by their top)
const SHOWN_LINES = `(findEditor, name) => {
    const editor = eval(findEditor)(name);
    if (!editor) {
        return [];
    }
    const numbers = new Map([...editor.querySelectorAll('.margin-view-overlays > div')].map((d) =>
        [d.style.top, Number(d.querySelector('.line-numbers')?.textContent)]));
    return [...editor.querySelectorAll('.view-lines .view-line')].map((line) => ({ line, number: numbers.get(line.style.top) }));
}`;

/** The lines that editor shows: [{ number, text, top }], spaces as typed. */
function editorLines(page, name) {
    return page.evaluate((shownLines, findEditor, name) => {
        return eval(shownLines)(findEditor, name).map(({ line, number }) => ({
            number,
            top: line.style.top,
            // injected swatches are one no-break space each: left out
            text: [...line.querySelectorAll('span span')].filter((s) => !s.className.includes('colorpicker-color-decoration'))
                .map((s) => s.textContent).join('').replace(/\u00a0/g, ' '),
        })).sort((a, b) => a.number - b.number);
    }, SHOWN_LINES, FIND_EDITOR, name);
}

async function lineText(page, name, number) {
    return (await editorLines(page, name)).find((l) => l.number === number)?.text;
}

/**
 * The swatches of an editor: per swatch its line, its computed background
 * colour as [r, g, b, a], the text of its line before it and its centre.
 */
function swatches(page, name) {
    return page.evaluate((shownLines, findEditor, name) => {
        const result = [];
        for (const { line, number } of eval(shownLines)(findEditor, name)) {
            let before = '';
            for (const span of line.querySelectorAll('span span')) {
                if (span.className.includes('colorpicker-color-decoration')) {
                    const colour = getComputedStyle(span).backgroundColor;
                    const channels = colour.match(/[\d.]+/g).map(Number);
                    const r = span.getBoundingClientRect();
                    result.push({ line: number, colour, rgba: channels.length === 3 ? [...channels, 1] : channels,
                                  before: before.replace(/\u00a0/g, ' '), x: r.left + r.width / 2, y: r.top + r.height / 2 });
                } else {
                    before += span.textContent;
                }
            }
        }
        return result;
    }, SHOWN_LINES, FIND_EDITOR, name);
}

/**
 * Where a piece of text of a line is on the page: the centre of its
 * character `at` (an index into `text`).
 */
async function pointAt(page, name, number, text, at = 0) {
    const point = await page.evaluate((shownLines, findEditor, name, number, text, at) => {
        const line = eval(shownLines)(findEditor, name).find((l) => l.number === number)?.line;
        if (!line) {
            return null;
        }
        const nodes = [];
        const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
        while (walker.nextNode()) {
            if (!walker.currentNode.parentElement.className.includes('colorpicker-color-decoration')) {
                nodes.push(walker.currentNode);
            }
        }
        const all = nodes.map((n) => n.textContent).join('').replace(/\u00a0/g, ' ');
        let offset = all.indexOf(text);
        if (offset < 0) {
            return null;
        }
        offset += at;
        for (const node of nodes) {
            if (offset < node.textContent.length) {
                const range = document.createRange();
                range.setStart(node, offset);
                range.setEnd(node, offset + 1);
                const r = range.getBoundingClientRect();
                return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
            }
            offset -= node.textContent.length;
        }
        return null;
    }, SHOWN_LINES, FIND_EDITOR, name, number, text, at);
    if (!point) {
        throw new Error(`"${text}" is not on line ${number} of ${name}`);
    }
    return point;
}

/** The squiggles of an editor by line: [{ line, kind: 'warning' | 'error' | ... }]. */
function squiggles(page, name) {
    return page.evaluate((findEditor, name) => {
        const editor = eval(findEditor)(name);
        if (!editor) {
            return [];
        }
        const numbers = new Map([...editor.querySelectorAll('.margin-view-overlays > div')].map((d) =>
            [d.style.top, Number(d.querySelector('.line-numbers')?.textContent)]));
        return [...editor.querySelectorAll('.view-overlays > div')].flatMap((overlay) =>
            [...overlay.querySelectorAll('[class*="squiggly-"]')].map((s) => ({
                line: numbers.get(overlay.style.top),
                kind: s.className.match(/squiggly-(\w+)/)[1],
            })));
    }, FIND_EDITOR, name);
}

/** The text of the hover now shown, or null. */
function hoverText(page) {
    return page.evaluate(() => {
        const hovers = [...document.querySelectorAll('.monaco-hover')].filter((h) =>
            !h.classList.contains('hidden') && h.offsetParent !== null && h.textContent.trim() !== '');
        return hovers.length ? hovers.map((h) => h.textContent).join('\n') : null;
    });
}

/** The notification toasts shown now: [{ message, buttons }]. */
function notifications(page) {
    return page.evaluate(() => [...document.querySelectorAll('.notifications-toasts .notification-toast-container')]
        .filter((t) => t.offsetParent !== null)
        .map((t) => ({
            message: t.querySelector('.notification-list-item-message')?.textContent ?? '',
            buttons: [...t.querySelectorAll('.notification-list-item-buttons-container .monaco-button')].map((b) => b.textContent),
        })));
}

/** Every notification, shown or not, from the notification centre. */
async function allNotifications(page) {
    const open = () => page.evaluate(() => document.querySelector('.notifications-center')?.classList.contains('visible'));
    if (!await open()) {
        await runCommand(page, 'Notifications: Show Notifications');
        await waitFor('the notification centre', open);
    }
    const list = await page.evaluate(() => [...document.querySelectorAll('.notifications-center .notification-list-item')]
        .map((item) => item.querySelector('.notification-list-item-message')?.textContent ?? ''));
    await chord(page, 'Escape');
    return list;
}

/** The frame of a webview whose document holds `selector`. */
async function webviewFrame(page, selector, what) {
    return waitFor(what, async () => {
        for (const frame of page.frames()) {
            if (frame === page.mainFrame() || frame.detached) {
                continue;
            }
            // Asked with a fresh `document` each time: puppeteer's frame.$()
            // keeps the first document it sees, and a webview's frame is
            // blank before its page is written into it
            if (await frame.evaluate((s) => document.querySelector(s) !== null, selector).catch(() => false)) {
                return frame;
            }
        }
        return null;
    }, { timeout: LONG });
}

module.exports = {
    ARTEFACTS, CodeServer, LONG, REPO, SHORT, activeEditorIs, allNotifications, chord, editorLines,
    explorerRows, hoverText, lineText, notifications, openFromExplorer, pathWithoutTintora, pointAt,
    runCommand, squiggles, swatches, waitFor, webviewFrame,
};
