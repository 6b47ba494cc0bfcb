// Which program to start as the language server. No vscode import here, so
// that the unit test runs this under plain Node.
import * as fs from 'fs';
import * as path from 'path';

export type Resolved = { command: string } | { reason: string };

/** What the resolution asks of the file system; the test passes its own. */
export interface Probe {
    kind(file: string): 'file' | 'folder' | 'missing';
    executable(file: string): boolean;
}

export const realProbe: Probe = {
    kind(file) {
        try {
            return fs.statSync(file).isDirectory() ? 'folder' : 'file';
        } catch {
            return 'missing';
        }
    },
    executable(file) {
        try {
            fs.accessSync(file, fs.constants.X_OK);
            return true;
        } catch {
            return false;
        }
    },
};

export interface Surroundings {
    platform: string;            // process.platform
    arch: string;                // process.arch
    extensionPath: string;
    home: string;
    workspaceFolder?: string;    // the first one's path, if any
    pathVariable?: string;       // PATH
    pathExt?: string;            // PATHEXT on Windows
}

/** The name of the server bundled for a platform, or undefined where none is. */
export function bundledName(platform: string, arch: string): string | undefined {
    if (arch !== 'x64') {
        return undefined;
    }
    if (platform === 'linux') {
        return 'tintora';
    }
    if (platform === 'win32') {
        return 'Tintora.exe';
    }
    return undefined;
}

const quoted = (s: string) => `“${s}”`;

/**
 * The program to start: `tintora.path` when set (a path, `~` and
 * `${userHome}`/`${workspaceFolder}` expanded, relative to the workspace
 * folder; or a bare name looked up on the PATH), else the bundled one.
 * A reason, phrased to follow "could not start its language server: ", when
 * there is nothing that can be started.
 */
export function resolveServer(setting: string | undefined, env: Surroundings, probe: Probe = realProbe): Resolved {
    const p = env.platform === 'win32' ? path.win32 : path.posix;
    const wanted = (setting ?? '').trim();

    if (wanted === '') {
        const name = bundledName(env.platform, env.arch);
        if (name === undefined) {
            return { reason: `no Tintora program comes with this extension for ${env.platform}-${env.arch}` };
        }
        return check(p.join(env.extensionPath, 'server', name), env, probe);
    }

    let expanded = wanted.replace(/\$\{userHome\}/g, env.home);
    if (expanded.includes('${workspaceFolder}')) {
        if (env.workspaceFolder === undefined) {
            return { reason: `${quoted(wanted)} names the workspace folder, and no folder is open` };
        }
        expanded = expanded.replace(/\$\{workspaceFolder\}/g, env.workspaceFolder);
    }
    if (expanded === '~' || expanded.startsWith('~/') || (env.platform === 'win32' && expanded.startsWith('~\\'))) {
        expanded = p.join(env.home, expanded.slice(1));
    }

    const hasSeparator = env.platform === 'win32' ? /[\\/]/.test(expanded) : expanded.includes('/');
    if (!hasSeparator) {
        return onPath(expanded, env, probe);
    }
    if (!p.isAbsolute(expanded)) {
        if (env.workspaceFolder === undefined) {
            return { reason: `${quoted(wanted)} is a relative path, and no folder is open` };
        }
        expanded = p.join(env.workspaceFolder, expanded);
    }
    let file = p.normalize(expanded);
    while (file.length > p.parse(file).root.length && /[\\/]$/.test(file)) {
        file = file.slice(0, -1);
    }
    return check(file, env, probe);
}

function check(file: string, env: Surroundings, probe: Probe): Resolved {
    switch (probe.kind(file)) {
        case 'missing':
            return { reason: `${quoted(file)} does not exist` };
        case 'folder':
            return { reason: `${quoted(file)} is a folder, not a program` };
    }
    // Windows has no execute bit; whether it starts is found out by starting it.
    if (env.platform !== 'win32' && !probe.executable(file)) {
        return { reason: `${quoted(file)} is not executable` };
    }
    return { command: file };
}

function onPath(name: string, env: Surroundings, probe: Probe): Resolved {
    const p = env.platform === 'win32' ? path.win32 : path.posix;
    const folders = (env.pathVariable ?? '').split(env.platform === 'win32' ? ';' : ':').filter((d) => d !== '');
    let names = [name];
    if (env.platform === 'win32' && p.extname(name) === '') {
        const exts = (env.pathExt ?? '.COM;.EXE;.BAT;.CMD').split(';').filter((e) => e !== '');
        names = exts.map((e) => name + e.toLowerCase());
    }
    for (const folder of folders) {
        for (const n of names) {
            const file = p.join(folder, n);
            if (probe.kind(file) === 'file' && (env.platform === 'win32' || probe.executable(file))) {
                return { command: file };
            }
        }
    }
    return { reason: `${quoted(name)} is not found on the PATH` };
}
