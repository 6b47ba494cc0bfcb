// Which program the extension starts, for each kind of `tintora.path`.
import * as assert from 'node:assert/strict';
import * as fs from 'node:fs';
import * as os from 'node:os';
import * as path from 'node:path';
import { test } from 'node:test';
import { Probe, realProbe, resolveServer, Surroundings } from '../src/serverPath';

/** A file system of a few paths: 'x' an executable file, 'f' a plain file, 'd' a folder. */
function fakeFs(entries: Record<string, 'x' | 'f' | 'd'>): Probe {
    return {
        kind: (file) => (entries[file] === undefined ? 'missing' : entries[file] === 'd' ? 'folder' : 'file'),
        executable: (file) => entries[file] === 'x',
    };
}

const linux: Surroundings = {
    platform: 'linux',
    arch: 'x64',
    extensionPath: '/ext',
    home: '/home/u',
    workspaceFolder: '/work/proj',
    pathVariable: '/usr/local/bin:/usr/bin',
};
const windows: Surroundings = {
    platform: 'win32',
    arch: 'x64',
    extensionPath: 'C:\\ext',
    home: 'C:\\Users\\u',
    workspaceFolder: 'C:\\proj',
    pathVariable: 'C:\\Windows;C:\\Tools',
    pathExt: '.COM;.EXE;.BAT',
};

const files = fakeFs({
    '/ext/server/tintora': 'x',
    '/home/u/bin/tintora': 'x',
    '/work/proj/build/tintora': 'x',
    '/usr/local/bin/tintora': 'f',      // on the PATH first, but not executable
    '/usr/bin/tintora': 'x',
    '/opt/tintora': 'f',
    '/opt/folder': 'd',
    'C:\\ext\\server\\Tintora.exe': 'f',
    'C:\\Tools\\tintora.exe': 'f',
});

const cases: Array<[string, string | undefined, Surroundings, { command: string } | { reason: string }]> = [
    ['unset: the bundled server', undefined, linux, { command: '/ext/server/tintora' }],
    ['blank counts as unset', '  ', linux, { command: '/ext/server/tintora' }],
    ['unset on Windows: Tintora.exe, no execute bit there', '', windows, { command: 'C:\\ext\\server\\Tintora.exe' }],
    ['unset where none is bundled', '', { ...linux, platform: 'darwin', arch: 'arm64' },
        { reason: 'no Tintora program comes with this extension for darwin-arm64' }],
    ['unset on Linux arm64: the x64 server would not run', '', { ...linux, arch: 'arm64' },
        { reason: 'no Tintora program comes with this extension for linux-arm64' }],
    ['bundled server missing', '', { ...linux, extensionPath: '/elsewhere' }, { reason: '“/elsewhere/server/tintora” does not exist' }],
    ['absolute path', '/home/u/bin/tintora', linux, { command: '/home/u/bin/tintora' }],
    ['home folder', '~/bin/tintora', linux, { command: '/home/u/bin/tintora' }],
    ['${userHome}', '${userHome}/bin/tintora', linux, { command: '/home/u/bin/tintora' }],
    ['${workspaceFolder}', '${workspaceFolder}/build/tintora', linux, { command: '/work/proj/build/tintora' }],
    ['relative: from the workspace folder', 'build/tintora', linux, { command: '/work/proj/build/tintora' }],
    ['relative without a folder', 'build/tintora', { ...linux, workspaceFolder: undefined },
        { reason: '“build/tintora” is a relative path, and no folder is open' }],
    ['${workspaceFolder} without a folder', '${workspaceFolder}/tintora', { ...linux, workspaceFolder: undefined },
        { reason: '“${workspaceFolder}/tintora” names the workspace folder, and no folder is open' }],
    ['a name: the first executable one on the PATH', 'tintora', linux, { command: '/usr/bin/tintora' }],
    ['a name not on the PATH', 'tintora-nightly', linux, { reason: '“tintora-nightly” is not found on the PATH' }],
    ['a name with no PATH at all', 'tintora', { ...linux, pathVariable: undefined }, { reason: '“tintora” is not found on the PATH' }],
    ['a name on Windows: PATHEXT tried', 'tintora', windows, { command: 'C:\\Tools\\tintora.exe' }],
    ['missing file', '/opt/nothing', linux, { reason: '“/opt/nothing” does not exist' }],
    ['not executable', '/opt/tintora', linux, { reason: '“/opt/tintora” is not executable' }],
    ['a folder', '/opt/folder', linux, { reason: '“/opt/folder” is a folder, not a program' }],
    ['a folder, trailing slash', '/opt/folder/', linux, { reason: '“/opt/folder” is a folder, not a program' }],
];

test('tintora.path resolution', async (t) => {
    for (const [name, setting, env, expected] of cases) {
        await t.test(name, () => assert.deepEqual(resolveServer(setting, env, files), expected));
    }
});

test('the real file system: a file without the execute bit is refused, with it taken', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tintora-path-'));
    try {
        const file = path.join(dir, 'tintora');
        fs.writeFileSync(file, '#!/bin/sh\n');
        fs.chmodSync(file, 0o644);
        assert.deepEqual(resolveServer(file, linux, realProbe), { reason: `“${file}” is not executable` });
        fs.chmodSync(file, 0o755);
        assert.deepEqual(resolveServer(file, linux, realProbe), { command: file });
        assert.deepEqual(resolveServer(dir, linux, realProbe), { reason: `“${dir}” is a folder, not a program` });
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
});
