// tintora --contrast held to two contrast ratios worked out without it:
// culori's wcagContrast and colorjs.io's WCAG21 contrast, over random pairs
// of colours and the pairs that sit on a threshold.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const culori = require('culori');

const hex = (n) => '#' + n.toString(16).padStart(6, '0');

// A fixed sequence, so that a failure can be run again
function* randomColours(seed, count) {
    let state = seed;
    for (let i = 0; i < count; ++i) {
        state = (Math.imul(state, 1103515245) + 12345) >>> 0;
        yield hex(state >>> 8);
    }
}

function contrastOf(pairs) {
    const input = pairs.map(([fg, bg]) => `${fg} | ${bg}`).join('\n') + '\n';
    const run = spawnSync(process.env.TINTORA_APP, ['--contrast', '-', '--format', 'json'], { input, encoding: 'utf8' });
    assert.strictEqual(run.status, 0, run.stderr);
    return run.stdout.trim().split('\n').map((line) => JSON.parse(line));
}

const thresholds = { normalAA: 4.5, normalAAA: 7, largeAA: 3, largeAAA: 4.5, nonText: 3 };

test('ratios and verdicts agree with culori and colorjs.io', async () => {
    const { default: Color } = await import('colorjs.io');
    const colours = [...randomColours(20261217, 2001)];
    const pairs = [];

    for (let i = 0; i + 1 < colours.length; i += 2)
        pairs.push([colours[i], colours[i + 1]]);

    // Greys against white and black: every step, across every threshold
    for (let v = 0; v < 256; ++v) {
        const grey = hex(v * 0x010101);
        pairs.push([grey, '#ffffff'], [grey, '#000000']);
    }

    const answers = contrastOf(pairs);
    assert.strictEqual(answers.length, pairs.length);

    answers.forEach((answer, i) => {
        const [fg, bg] = pairs[i];
        const expected = culori.wcagContrast(fg, bg);
        const other = Color.contrast(new Color(bg), new Color(fg), 'WCAG21');
        const where = `${fg} on ${bg}`;

        assert.ok(Math.abs(answer.ratio - expected) < 1e-9, `${where}: ${answer.ratio}, culori ${expected}`);
        // colorjs.io weights the channels by its own sRGB-to-XYZ matrix rather
        // than WCAG's four-digit weights: the same ratio to within 0.05 %
        assert.ok(Math.abs(answer.ratio - other) < 5e-4 * other, `${where}: ${answer.ratio}, colorjs.io ${other}`);

        // Cut, not rounded, to two places
        assert.strictEqual(answer.shown, (Math.floor(expected * 100) / 100).toFixed(2), where);

        for (const [key, threshold] of Object.entries(thresholds))
            assert.strictEqual(answer[key], expected >= threshold, `${where}: ${key}`);
    });
});
