'use strict';
// The extension in a real VS Code: its .vsix installed into code-server with
// no tintora on PATH, then used as a person would, through the workbench's
// DOM (the editor's swatches and squiggles, hovers, the picker, quick fixes,
// the Problems panel, the chart's webview). Start with tests/vscode/run.
//
// Timings are measured and written to the artefacts (metrics.json), never
// asserted: they say how it went on this machine, not whether it works.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const FIXTURE = path.join(__dirname, 'fixture');
const JUCE_MODULES = '/usr/share/juce/modules';
const EDITOR = 'Editor.cpp';
const metrics = {};

/** The .vsix under test: the packaged one when there is one, else one made from the built program. */
function extensionPackage() {
    if (process.env.TINTORA_VSIX) {
        return process.env.TINTORA_VSIX;
    }
    const packages = process.env.TINTORA_PACKAGES_DIR;
    if (packages && fs.existsSync(packages)) {
        const found = fs.readdirSync(packages).filter((n) => /^tintora-vscode-.+-linux-x64\.vsix$/.test(n)).sort();
        if (found.length > 0) {
            return path.join(packages, found.at(-1));
        }
    }
    const app = process.env.TINTORA_APP;
    assert.ok(app && fs.existsSync(app), `TINTORA_APP (the built program) is needed to package the extension: "${app}"`);
    const version = process.env.TINTORA_VERSION ||
        JSON.parse(fs.readFileSync(path.join(h.REPO, 'editors', 'vscode', 'package.json'), 'utf8')).version;
    const out = path.join(process.env.TINTORA_BUILD_DIR || path.join(h.REPO, 'build'), 'vscode-test', 'vsix');
    fs.rmSync(out, { recursive: true, force: true });
    const made = spawnSync(path.join(h.REPO, 'editors', 'vscode', 'package-vsix'),
                           ['--target', 'linux-x64', '--server', app, '--version', version, '--out', out],
                           { encoding: 'utf8', timeout: 600_000 });
    assert.equal(made.status, 0, `package-vsix failed:\n${made.stdout}${made.stderr}`);
    return path.join(out, `tintora-vscode-${version}-linux-x64.vsix`);
}

/** Installs the .vsix into a new code-server, starts it and the browser, opens `workspace`. */
async function startWith(server, vsix, workspace) {
    const installed = server.installExtension(vsix);
    assert.equal(installed.tintoraOnPath, '', 'no tintora may be on the PATH that code-server gets');
    assert.equal(installed.status, 0, `--install-extension failed:\n${installed.stdout}${installed.stderr}`);
    assert.match(installed.stdout, /was successfully installed/);
    await server.start();
    await server.openBrowser();
    await server.openWorkbench(workspace);
}

function closeTo(actual, expected, tolerance, what) {
    assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected} ± ${tolerance}`);
}

function count(text, part) {
    return text.split(part).length - 1;
}

let vsix;

before(() => {
    vsix = extensionPackage();
    assert.ok(fs.existsSync(vsix), `no .vsix at ${vsix}`);
});

after(() => {
    fs.mkdirSync(h.ARTEFACTS, { recursive: true });
    fs.writeFileSync(path.join(h.ARTEFACTS, 'metrics.json'), JSON.stringify(metrics, null, 2) + '\n');
    console.log(`metrics (${path.join(h.ARTEFACTS, 'metrics.json')}):\n${JSON.stringify(metrics, null, 2)}`);
});

test('the extension in VS Code with its own server', { timeout: 900_000 }, async (t) => {
    const server = new h.CodeServer('editor');
    t.after(() => server.stop());
    const fixture = server.copyFixture(FIXTURE, 'fixture');
    // JUCE's own modules beside the fixture: the scan's real-sized tree
    const workspace = path.join(server.root, 'tintora.code-workspace');
    fs.writeFileSync(workspace, JSON.stringify({ folders: [{ path: fixture }, { path: JUCE_MODULES }] }));
    const page = () => server.page;

    await t.test('the .vsix installs with no tintora on PATH, its own server inside', async () => {
        await startWith(server, vsix, workspace);
        const listed = server.installedExtensions();
        assert.ok(listed.some((l) => /^tintora\.tintora@\d+\.\d+\.\d+$/.test(l)), `installed: ${listed.join(', ')}`);
        const folder = fs.readdirSync(server.extensions).find((n) => n.startsWith('tintora.tintora-'));
        assert.ok(folder, `the extensions folder holds ${fs.readdirSync(server.extensions).join(', ')}`);
        const bundled = path.join(server.extensions, folder, 'server', 'tintora');
        fs.accessSync(bundled, fs.constants.X_OK);
    });

    await t.test('swatches: their colours, and on a line with wider characters, in the right place', async () => {
        const opened = Date.now();
        await h.openFromExplorer(page(), 'src/Editor.cpp', 'fixture');
        await h.waitFor('the first swatch', async () => (await h.swatches(page(), EDITOR)).length > 0,
                        { timeout: h.LONG, interval: 20 });
        metrics.openToFirstSwatchMs = Date.now() - opened;
        const all = await h.waitFor('the swatches of lines 6 to 9', async () => {
            const found = await h.swatches(page(), EDITOR);
            return [6, 7, 8, 9].every((l) => found.some((s) => s.line === l)) && found;
        });
        const on = (line) => all.filter((s) => s.line === line);

        // Colour (0x1e90ff) is 0x001e90ff: drawn, and transparent
        const [trap] = on(6);
        assert.deepEqual(trap.rgba.slice(0, 3), [30, 144, 255], trap.colour);
        assert.equal(trap.rgba[3], 0, `the trap's swatch is transparent: ${trap.colour}`);

        const [half] = on(7);
        assert.deepEqual(half.rgba.slice(0, 3), [255, 0, 0], half.colour);
        closeTo(half.rgba[3], 0x80 / 255, 0.01, "0x80ff0000's alpha");

        // After "héllo 😀" (é one UTF-16 unit but two UTF-8 bytes, the emoji
        // two units and four bytes): right before its literal
        const line8 = on(8);
        assert.equal(line8.length, 1, JSON.stringify(line8));
        assert.equal(line8[0].before, 'const auto label  = juce::String ("héllo 😀"); const auto after = ');
        assert.deepEqual(line8[0].rgba, [0x33, 0x66, 0x99, 1], line8[0].colour);

        assert.deepEqual(on(9)[0].rgba, [0x2e, 0x8b, 0x57, 1], on(9)[0].colour);
        assert.equal(on(10).length, 0, 'no swatch where no colour is written');
        await server.screenshot('swatches');
    });

    await t.test("the extension's activation time (Running Extensions)", async () => {
        await h.runCommand(page(), 'Developer: Show Running Extensions');
        const row = await h.waitFor('Tintora among the running extensions', () => page().evaluate(() => {
            for (const r of document.querySelectorAll('.runtime-extensions-editor .monaco-list-row')) {
                if (r.querySelector('.name')?.textContent.trim() === 'Tintora') {
                    return { time: r.querySelector('.activation-time')?.textContent ?? '', text: r.textContent };
                }
            }
            return null;
        }), { timeout: h.SHORT });
        metrics.activation = row.time || row.text;
        const ms = row.time.match(/(\d+)\s*ms/);
        if (ms) {
            metrics.activationMs = Number(ms[1]);
        }
        await server.screenshot('running-extensions');
        await h.chord(page(), 'Control+w');
        await h.waitFor(`${EDITOR} active again`, () => h.activeEditorIs(page(), EDITOR));
    });

    await t.test("the alpha trap's squiggle, and its hover names the trap once", async () => {
        const warnings = await h.waitFor('the warning squiggle on line 6', async () => {
            const found = (await h.squiggles(page(), EDITOR)).filter((s) => s.kind === 'warning');
            return found.some((s) => s.line === 6) && found;
        });
        assert.deepEqual([...new Set(warnings.map((s) => s.line))], [6], 'only the trap is warned about');

        const point = await h.pointAt(page(), EDITOR, 6, '0x1e90ff', 4);
        await page().mouse.move(point.x, point.y);
        const text = await h.waitFor('the hover over the trap', async () => {
            const shown = await h.hoverText(page());
            return shown?.includes('0x001e90ff') && shown.includes('six hex digits') && shown;
        });
        fs.writeFileSync(path.join(server.artefacts, 'hover.txt'), text);
        assert.match(text, /as JUCE reads/, 'the server\'s own hover');
        assert.match(text, /dodgerblue/, 'the nearest name');
        assert.equal(count(text, 'fully transparent'), 1, `the trap named once in the hover:\n${text}`);
        const shot = await server.screenshot('hover');
        metrics.readmeScreenshot = shot;
        await page().mouse.move(5, 500);
        await h.waitFor('the hover to go', async () => !(await h.hoverText(page()))?.includes('0x001e90ff'));
    });

    await t.test("the colour picker: the server's presentations, each written into the line", async () => {
        const swatch = (await h.swatches(page(), EDITOR)).find((s) => s.line === 9);
        await page().mouse.click(swatch.x, swatch.y);
        const header = () => page().evaluate(() => {
            const picked = [...document.querySelectorAll('.colorpicker-header .picked-color')].find((e) => e.offsetParent !== null);
            return picked ? picked.textContent.trim() : null;
        });
        const first = await h.waitFor('the colour picker', header);
        await server.screenshot('picker');
        // VS Code starts at the server's form that the line already reads as
        assert.equal(first, 'juce::Colour (0xff2e8b57)', 'the form as written first');
        assert.equal(await h.lineText(page(), EDITOR, 9), 'const auto picked = juce::Colour (0xff2e8b57);', 'opening the picker changes nothing');

        const seen = [first];
        // then the server's order (the exact name, the ARGB value, fromRGB), round again
        for (const expected of ['juce::Colour::fromRGB (46, 139, 87)', 'juce::Colours::seagreen', 'juce::Colour (0xff2e8b57)']) {
            await page().evaluate(() => [...document.querySelectorAll('.colorpicker-header .picked-color')]
                .find((e) => e.offsetParent !== null).click());
            const label = await h.waitFor(`the picker's next form (${expected})`, async () => {
                const now = await header();
                return now !== seen.at(-1) && now;
            });
            seen.push(label);
            assert.equal(label, expected);
            await h.waitFor(`line 9 to read ${expected}`, async () =>
                (await h.lineText(page(), EDITOR, 9)) === `const auto picked = ${expected};`);
        }
        await h.chord(page(), 'Escape');
    });

    await t.test('the quick fixes: the alpha written, the warning gone, the file saved with it; the exact name', async () => {
        const point = await h.pointAt(page(), EDITOR, 6, '0x1e90ff', 3);
        await page().mouse.click(point.x, point.y);
        await h.chord(page(), 'Control+Period');
        const fix = 'Write the alpha: 0xff1e90ff';
        const row = await h.waitFor('the quick fix in the menu', async () => {
            for (const r of await page().$$('.action-widget .monaco-list-row')) {
                if ((await r.evaluate((e) => e.textContent)).includes(fix)) {
                    return r;
                }
            }
            return null;
        });
        await server.screenshot('quick-fix');
        await row.click();
        await h.waitFor('line 6 mended', async () =>
            (await h.lineText(page(), EDITOR, 6)) === 'const auto trap   = juce::Colour (0xff1e90ff);');
        await h.waitFor('the warning to go', async () =>
            !(await h.squiggles(page(), EDITOR)).some((s) => s.kind === 'warning'));
        await h.chord(page(), 'Control+s');
        const file = path.join(fixture, 'src', 'Editor.cpp');
        await h.waitFor('the mended line on disk', () =>
            fs.readFileSync(file, 'utf8').split('\n')[5] === 'const auto trap   = juce::Colour (0xff1e90ff);');

        // A value that is exactly a named colour: its name, as a fix too
        const exact = await h.pointAt(page(), EDITOR, 9, '0xff2e8b57', 3);
        await page().mouse.click(exact.x, exact.y);
        await h.waitFor('the cursor on line 9', () => page().evaluate(() =>
            [...document.querySelectorAll('.statusbar-item')].some((e) => /^Ln 9, Col /.test(e.textContent.trim()))));
        // The menu asked for again while it shows another line's fixes (the
        // editor may still answer for where the cursor was)
        const named = await h.waitFor('the name among the fixes', async () => {
            for (const r of await page().$$('.action-widget .monaco-list-row')) {
                if ((await r.evaluate((e) => e.textContent)).includes('Write juce::Colours::seagreen')) {
                    return r;
                }
            }
            await h.chord(page(), 'Escape');
            await h.chord(page(), 'Control+Period');
            return null;
        }, { interval: 1000 });
        await named.click();
        await h.waitFor('line 9 named', async () =>
            (await h.lineText(page(), EDITOR, 9)) === 'const auto picked = juce::Colours::seagreen;');
    });

    await t.test('the chart panel: 143 swatches, a click inserts the name at the cursor, the search finds the nearest', async () => {
        // The cursor where the panel's colour goes: before the ; of line 10
        const point = await h.pointAt(page(), EDITOR, 10, 'chosen', 0);
        await page().mouse.click(point.x, point.y);
        await h.chord(page(), 'End');
        await h.chord(page(), 'ArrowLeft');

        const asked = Date.now();
        await h.runCommand(page(), 'Tintora: Show the JUCE Colours');
        const frame = await h.webviewFrame(page(), '#chart', 'the chart panel');
        await h.waitFor('143 swatches', async () => (await frame.$$eval('#chart .swatch', (s) => s.length)) === 143,
                        { interval: 20 });
        metrics.panelFirstPaintMs = Date.now() - asked;

        const chart = await frame.evaluate(() => ({
            rows: document.querySelectorAll('#chart [role="row"]').length,
            first: document.querySelector('#chart .swatch').getAttribute('aria-label'),
            dodgerblue: (() => {
                const b = document.querySelector('#chart .swatch[data-name="dodgerblue"]');
                return b && { value: b.dataset.value, label: b.getAttribute('aria-label'), colour: getComputedStyle(b).backgroundColor };
            })(),
        }));
        assert.equal(chart.rows, 9, 'rows A to I');
        assert.match(chart.first, /^A 1 /);
        assert.deepEqual(chart.dodgerblue, { value: '0xff1e90ff', label: 'C 10 dodgerblue (0xff1e90ff)', colour: 'rgb(30, 144, 255)' });
        await server.screenshot('panel');

        await frame.click('#chart .swatch[data-name="dodgerblue"]');
        await h.waitFor('juce::Colours::dodgerblue at the cursor', async () =>
            (await h.lineText(page(), EDITOR, 10)) === 'const auto chosen = juce::Colours::dodgerblue;');
        await h.waitFor('the panel to say so', () => frame.evaluate(() =>
            document.querySelector('#status')?.textContent.includes('Inserted juce::Colours::dodgerblue')));

        // From the keyboard: the arrows move from the swatch clicked, Enter inserts
        await frame.focus('#chart .swatch[data-name="dodgerblue"]');
        await page().keyboard.press('ArrowRight');
        await page().keyboard.press('ArrowDown');
        const marked = await h.waitFor('the focus one right and one down', () => frame.evaluate(() =>
            document.activeElement?.classList.contains('swatch') && document.activeElement.getAttribute('aria-label')));
        assert.match(marked, /^D 11 /);
        const name = marked.match(/^D 11 (\w+)/)[1];
        await page().keyboard.press('Enter');
        await h.waitFor(`juce::Colours::${name} inserted too`, async () =>
            (await h.lineText(page(), EDITOR, 10)) === `const auto chosen = juce::Colours::dodgerbluejuce::Colours::${name};`);

        await frame.type('#search', '#1f8fff');
        const results = await h.waitFor('the nearest colours', () => frame.evaluate(() => {
            const items = [...document.querySelectorAll('#results li.result')];
            return items.length > 0 && items.map((li) => ({ name: li.dataset.name, text: li.textContent }));
        }));
        assert.equal(results[0].name, 'dodgerblue', JSON.stringify(results));
        assert.equal(results.length, 3, 'three nearest');
        assert.ok(await frame.evaluate(() => document.querySelector('#chart .swatch[data-name="dodgerblue"]').classList.contains('ringed')),
                  'dodgerblue is ringed on the chart');
        const shot = await server.screenshot('panel-search');
        metrics.panelScreenshot = shot;

        // A background: every swatch's WCAG ratio, marked where it passes
        await frame.type('#background', 'white');
        const marks = await h.waitFor('the contrast marks', () => frame.evaluate(() => {
            const of = (name) => {
                const b = document.querySelector(`#chart .swatch[data-name="${name}"]`);
                return b && b.dataset.ratio && { ratio: b.dataset.ratio, mark: b.querySelector('.mark')?.textContent ?? null,
                                                 fails: b.classList.contains('fails'), label: b.getAttribute('aria-label'), title: b.title };
            };
            const all = [...document.querySelectorAll('#chart .swatch')];
            return all.every((b) => b.dataset.ratio) && { black: of('black'), dodgerblue: of('dodgerblue'), white: of('white') };
        }));
        // (named as the drop-down names it, its text kept to the letter)
        assert.match(marks.black.label, /^A 10 black \(0xff000000\)/);
        assert.deepEqual(marks.black, { ratio: '21.00', mark: 'AAA', fails: false, label: marks.black.label,
                                        title: `${marks.black.label}: 21.00 to 1, passes AAA` });
        assert.equal(marks.white.ratio, '1.00');
        assert.ok(marks.white.fails && marks.dodgerblue.fails, JSON.stringify(marks));
        await server.screenshot('panel-contrast');
    });

    await t.test('Scan the Workspace fills the Problems panel, with a header never opened and a file written since', async () => {
        const asked = Date.now();
        await h.runCommand(page(), 'Tintora: Scan the Workspace');
        const done = await h.waitFor('the scan to report', async () =>
            (await h.notifications(page())).find((n) => n.message.startsWith('Tintora scanned')), { timeout: h.LONG });
        metrics.scanFixtureAndJuceModulesMs = Date.now() - asked;
        metrics.scanReport = done.message;
        assert.match(done.message, /^Tintora scanned \d+ files: \d+ colours, \d+ warnings?/);

        await h.chord(page(), 'Control+Shift+m');
        const filter = '.markers-panel-container .viewpane-filter input, .panel .viewpane-filter input';
        await page().waitForSelector(filter, { visible: true });
        await page().type(filter, 'Palette.h');
        const rows = await h.waitFor('Palette.h and its trap in the Problems panel', () => page().evaluate(() => {
            const texts = [...document.querySelectorAll('.markers-panel .monaco-list-row')].map((r) => r.textContent);
            return texts.some((t) => t.includes('Palette.h')) && texts.some((t) => t.includes('six hex digits')) && texts;
        }));
        assert.ok(rows.some((r) => r.includes('0x00336699')), rows.join('\n'));
        await server.screenshot('problems');

        // A file written on disk afterwards, never opened: VS Code's watcher
        // tells the server, whose findings follow
        fs.writeFileSync(path.join(fixture, 'src', 'Later.cpp'), 'const auto later = juce::Colour (0x2e8b57);\n');
        await page().click(filter, { count: 3 });
        await page().type(filter, 'Later.cpp');
        await h.waitFor('Later.cpp and its trap in the Problems panel', () => page().evaluate(() => {
            const texts = [...document.querySelectorAll('.markers-panel .monaco-list-row')].map((r) => r.textContent);
            return texts.some((t) => t.includes('Later.cpp')) && texts.some((t) => t.includes('0x002e8b57'));
        }));
    });
});

test('no server to start: one clear notification, no second, and its button leads to the mend', { timeout: 600_000 }, async (t) => {
    // The bundled program gone from the installed extension (as when a virus
    // scanner takes it away), kept elsewhere for the mend. (A tintora.path
    // given in the user's settings before start-up is not used here: under
    // load, code-server's extension host sometimes started without it.)
    const server = new h.CodeServer('missing-server');
    t.after(() => server.stop());
    const fixture = server.copyFixture(FIXTURE, 'fixture');
    const installed = server.installExtension(vsix);
    assert.equal(installed.status, 0, installed.stderr);
    const folder = fs.readdirSync(server.extensions).find((n) => n.startsWith('tintora.tintora-'));
    const missing = path.join(server.extensions, folder, 'server', 'tintora');
    const program = path.join(server.root, 'bin', 'tintora');
    fs.mkdirSync(path.dirname(program));
    fs.renameSync(missing, program);
    await server.start();
    await server.openBrowser();
    await server.openWorkbench(fixture);
    const page = server.page;

    await h.openFromExplorer(page, 'src/Other.cpp');
    const shown = await h.waitFor('the notification', async () => {
        const found = (await h.notifications(page)).filter((n) => n.message.includes('Tintora'));
        return found.length > 0 && found;
    }, { timeout: h.LONG });
    await server.screenshot('missing-server');
    assert.equal(shown.length, 1, JSON.stringify(shown));
    assert.match(shown[0].message, /^Tintora could not start its language server: .+\. Set “tintora\.path” to the Tintora program\.$/);
    assert.ok(shown[0].message.includes(missing), `the message names the path: ${shown[0].message}`);
    assert.deepEqual(shown[0].buttons, ['Open Settings']);

    // Another C++ file opened, the first one opened again: still the one
    await h.openFromExplorer(page, 'src/Editor.cpp');
    await h.chord(page, 'Control+w');
    await h.chord(page, 'Control+w');
    await h.waitFor('no editor open', () => page.evaluate(() => document.querySelectorAll('.tabs-container .tab').length === 0));
    await h.openFromExplorer(page, 'src/Other.cpp');
    const all = (await h.allNotifications(page)).filter((m) => m.includes('Tintora'));
    assert.equal(all.length, 1, JSON.stringify(all));

    // Its button opens the setting
    await h.waitFor('the notification shown again', async () => (await h.notifications(page)).length === 0);
    await h.runCommand(page, 'Notifications: Show Notifications');
    const button = await h.waitFor('the Open Settings button', () => page.$('.notifications-center .notification-list-item-buttons-container .monaco-button'));
    await button.click();
    // The Settings editor on that one setting, showing the path that failed
    const shownSetting = await h.waitFor('the Settings editor on tintora.path', () => page.evaluate(() => {
        const items = [...document.querySelectorAll('.settings-editor .setting-item-contents')].filter((e) => e.offsetParent !== null);
        // (it shows the commonly used ones until its search has run)
        return items.some((e) => e.textContent.includes('Tintora: Path'))
            && items.map((e) => ({ text: e.textContent, value: e.querySelector('input, textarea')?.value ?? null }));
    }));
    assert.equal(shownSetting.length, 1, JSON.stringify(shownSetting));
    assert.match(shownSetting[0].text, /Tintora: Path/);
    await server.screenshot('settings');

    // Mended there (code-server is a remote window: the remote machine's
    // setting), the server starts without a reload
    const input = '.settings-editor .setting-item-contents input';
    // The whole path at once, as a paste gives it: typed key by key, the
    // Settings editor saves (and the extension tries) each half-typed path
    await page.click(input, { count: 3 });
    await page.$eval(input, (e, value) => {
        e.value = value;
        e.dispatchEvent(new Event('input', { bubbles: true }));
    }, program);
    const machineSettings = path.join(server.userData, 'Machine', 'settings.json');
    await h.waitFor('the remote machine\'s settings to hold the path', () =>
        fs.existsSync(machineSettings) && JSON.parse(fs.readFileSync(machineSettings, 'utf8'))['tintora.path'] === program);
    await h.chord(page, 'Escape');
    await h.waitFor('Other.cpp active again', () => h.activeEditorIs(page, 'Other.cpp'));
    const swatches = await h.waitFor('the swatch of Other.cpp', async () => {
        const found = await h.swatches(page, 'Other.cpp');
        return found.length > 0 && found;
    }, { timeout: h.LONG });
    assert.deepEqual(swatches[0].rgba, [0x80, 0x80, 0x80, 1]);
    const failures = (await h.allNotifications(page)).filter((m) => m.includes(program));
    assert.deepEqual(failures, [], 'no message about the program that started');
});
