// The JUCE Colours panel. Everything it shows comes from Tintora's language
// server, asked through the extension; nothing about colours is worked out here.
(function () {
    'use strict';

    const vscode = acquireVsCodeApi();
    const chart = document.getElementById('chart');
    const search = document.getElementById('search');
    const background = document.getElementById('background');
    const results = document.getElementById('results');
    const status = document.getElementById('status');

    const DEBOUNCE_MS = 200;
    const ROWS = 'ABCDEFGHI';

    /** grid[r][c]: the swatch buttons by row and column index. */
    let grid = [];
    const byId = new Map();
    let focusRow = 0;
    let focusCol = 0;
    // Answers that come after a newer question was asked are dropped.
    let nearestSeq = 0;
    let contrastSeq = 0;

    const saved = vscode.getState() || {};
    search.value = typeof saved.search === 'string' ? saved.search : '';
    background.value = typeof saved.background === 'string' ? saved.background : '';

    function save() {
        vscode.setState({ search: search.value, background: background.value });
    }

    function say(text) {
        status.textContent = text;
    }

    function build(entries) {
        chart.textContent = '';
        grid = [];
        byId.clear();
        const column = new Map();
        for (let r = 0; r < ROWS.length; r++) {
            const row = document.createElement('div');
            row.setAttribute('role', 'row');
            row.className = 'row';
            chart.appendChild(row);
            grid.push([]);
        }
        for (const e of entries) {
            const r = ROWS.indexOf(e.row);
            if (r < 0) {
                continue;
            }
            const b = document.createElement('button');
            b.type = 'button';
            b.className = 'swatch';
            b.setAttribute('role', 'gridcell');
            b.dataset.id = String(e.id);
            b.dataset.name = e.name;
            b.dataset.value = e.value;
            b.setAttribute('aria-label', e.label);
            b.title = e.label;
            b.setAttribute('style', 'background: ' + e.css);
            b.tabIndex = -1;
            column.set(b, Number(e.column));
            grid[r].push(b);
            byId.set(String(e.id), b);
        }
        // Cells in column order, whatever order they came in.
        grid.forEach((cells, r) => {
            cells.sort((a, b) => column.get(a) - column.get(b));
            chart.children[r].append(...cells);
        });
        focusRow = 0;
        focusCol = 0;
        if (grid[0] && grid[0][0]) {
            grid[0][0].tabIndex = 0;
        }
    }

    // --- the keyboard: one tab stop, arrows move it --------------------------

    function moveTo(r, c, takeFocus) {
        if (!grid[r] || grid[r].length === 0) {
            return;
        }
        c = Math.max(0, Math.min(c, grid[r].length - 1));
        const old = grid[focusRow] && grid[focusRow][focusCol];
        if (old) {
            old.tabIndex = -1;
        }
        focusRow = r;
        focusCol = c;
        const now = grid[r][c];
        now.tabIndex = 0;
        if (takeFocus) {
            now.focus();
        }
    }

    function place(button) {
        for (let r = 0; r < grid.length; r++) {
            const c = grid[r].indexOf(button);
            if (c >= 0) {
                return [r, c];
            }
        }
        return undefined;
    }

    chart.addEventListener('keydown', (ev) => {
        const at = place(ev.target);
        if (!at) {
            return;
        }
        const [r, c] = at;
        const last = grid.length - 1;
        let to;
        switch (ev.key) {
            case 'ArrowRight': to = [r, c + 1]; break;
            case 'ArrowLeft': to = [r, c - 1]; break;
            // The column kept where the next row is as long; row I is shorter.
            case 'ArrowDown': to = [Math.min(r + 1, last), c]; break;
            case 'ArrowUp': to = [Math.max(r - 1, 0), c]; break;
            case 'Home': to = ev.ctrlKey ? [0, 0] : [r, 0]; break;
            case 'End': to = ev.ctrlKey ? [last, grid[last].length - 1] : [r, grid[r].length - 1]; break;
            case 'PageUp': to = [0, c]; break;
            case 'PageDown': to = [grid.findLastIndex((cells) => cells.length > c), c]; break;
            default: return;    // Enter and Space click the button
        }
        ev.preventDefault();
        moveTo(to[0], to[1], true);
    });

    chart.addEventListener('click', (ev) => {
        const b = ev.target.closest('.swatch');
        if (!b) {
            return;
        }
        const at = place(b);
        if (at) {
            moveTo(at[0], at[1], false);
        }
        vscode.postMessage({ type: 'insert', id: Number(b.dataset.id) });
    });

    // --- the nearest colours ---------------------------------------------

    function clearNearest() {
        results.textContent = '';
        for (const b of chart.querySelectorAll('.ringed')) {
            b.classList.remove('ringed');
        }
    }

    function showNearest(answer) {
        clearNearest();
        if (!answer || answer.error) {
            say('not a colour');
            return;
        }
        for (const n of answer.nearest || []) {
            const li = document.createElement('li');
            li.className = 'result';
            li.dataset.name = n.name;
            const patch = document.createElement('span');
            patch.className = 'patch';
            const swatch = byId.get(String(n.id));
            if (swatch) {
                patch.setAttribute('style', swatch.getAttribute('style'));
                swatch.classList.add('ringed');
            }
            const name = document.createElement('button');
            name.type = 'button';
            name.className = 'name';
            name.textContent = n.name;
            name.title = 'Show ' + n.name + ' in the chart';
            name.addEventListener('click', () => {
                const at = swatch && place(swatch);
                if (at) {
                    moveTo(at[0], at[1], true);
                }
            });
            li.append(patch, name, ' ', n.value, ' ΔE₀₀ ', Number(n.deltaE).toFixed(2));
            results.appendChild(li);
        }
        say(answer.input + ' reads as ' + answer.colour);
    }

    let nearestTimer;
    search.addEventListener('input', () => {
        save();
        clearTimeout(nearestTimer);
        const text = search.value.trim();
        if (text === '') {
            nearestSeq++;
            clearNearest();
            say('');
            return;
        }
        nearestTimer = setTimeout(() => {
            vscode.postMessage({ type: 'nearest', seq: ++nearestSeq, text: search.value });
        }, DEBOUNCE_MS);
    });

    // --- contrast on a background ------------------------------------------

    function clearContrast() {
        for (const b of chart.querySelectorAll('.swatch')) {
            b.classList.remove('fails');
            delete b.dataset.ratio;
            b.title = b.getAttribute('aria-label');
            b.removeAttribute('aria-description');
            const mark = b.querySelector('.mark');
            if (mark) {
                mark.remove();
            }
        }
    }

    function showContrast(answer) {
        clearContrast();
        if (!answer || answer.error) {
            say('Background: not a colour');
            return;
        }
        let passing = 0;
        for (const e of answer.entries || []) {
            const b = byId.get(String(e.id));
            if (!b) {
                continue;
            }
            b.dataset.ratio = e.shown;
            const verdict = e.normalAAA ? 'AAA' : e.normalAA ? 'AA' : '';
            if (verdict) {
                passing++;
                const mark = document.createElement('span');
                mark.className = 'mark';
                mark.textContent = verdict;
                b.appendChild(mark);
                b.setAttribute('aria-description', e.shown + ' to 1, passes ' + verdict);
            } else {
                b.classList.add('fails');
                b.setAttribute('aria-description', e.shown + ' to 1, fails AA');
            }
            // The ratio on the pointer's hover, as a screen reader hears it
            b.title = b.getAttribute('aria-label') + ': ' + b.getAttribute('aria-description');
        }
        say('On ' + answer.background + ', ' + passing + ' of ' + byId.size + ' pass AA for normal text');
    }

    let contrastTimer;
    background.addEventListener('input', () => {
        save();
        clearTimeout(contrastTimer);
        if (background.value.trim() === '') {
            contrastSeq++;
            clearContrast();
            say('');
            return;
        }
        contrastTimer = setTimeout(() => {
            vscode.postMessage({ type: 'contrast', seq: ++contrastSeq, background: background.value });
        }, DEBOUNCE_MS);
    });

    // --- the extension's answers -------------------------------------------

    window.addEventListener('message', (event) => {
        const m = event.data;
        switch (m && m.type) {
            case 'catalogue':
                build((m.answer && m.answer.entries) || []);
                // Bring back what was asked before the panel was hidden.
                if (search.value.trim() !== '') {
                    vscode.postMessage({ type: 'nearest', seq: ++nearestSeq, text: search.value });
                }
                if (background.value.trim() !== '') {
                    vscode.postMessage({ type: 'contrast', seq: ++contrastSeq, background: background.value });
                }
                break;
            case 'nearest':
                if (m.seq === nearestSeq) {
                    showNearest(m.answer);
                }
                break;
            case 'contrast':
                if (m.seq === contrastSeq) {
                    showContrast(m.answer);
                }
                break;
            case 'inserted':
                say('Inserted ' + m.text);
                break;
            case 'status':
                say(m.text);
                break;
            case 'unavailable':
                say(m.message);
                break;
            case 'failed':
                if ((m.of === 'nearest' && m.seq !== nearestSeq) || (m.of === 'contrast' && m.seq !== contrastSeq)) {
                    break;
                }
                say(m.message);
                break;
        }
    });

    vscode.postMessage({ type: 'ready' });
})();
