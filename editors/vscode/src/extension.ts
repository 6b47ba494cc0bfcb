import * as cp from 'child_process';
import * as os from 'os';
import * as vscode from 'vscode';
import {
    CloseAction,
    ErrorAction,
    ErrorHandler,
    ExecuteCommandRequest,
    LanguageClient,
    LanguageClientOptions,
    ServerOptions,
} from 'vscode-languageclient/node';
import { ChartPanel } from './chartPanel';
import { resolveServer } from './serverPath';

// A server that has not answered `initialize` by then is taken as not one.
const START_DEADLINE_MS = 30_000;

interface ScanResult {
    files: number;
    literals: number;
    warnings: number;
    skipped: number;
}

/** Leaves notifications to the extension until the server has started once. */
class TintoraClient extends LanguageClient {
    started = false;

    override error(message: string, data?: unknown, showNotification?: boolean | 'force'): void {
        super.error(message, data, this.started ? showNotification : false);
    }
}

/** The language server as the rest of the extension sees it. */
export class Server {
    private client: TintoraClient | undefined;
    private process: cp.ChildProcess | undefined;
    private ready: Promise<LanguageClient | undefined> = Promise.resolve(undefined);
    private failure: string | undefined;
    private generation = 0;

    constructor(private readonly context: vscode.ExtensionContext, private readonly output: vscode.OutputChannel) {}

    /** The running client, or undefined (with the reason in `whyNot`) once it is known there is none. */
    get(): Promise<LanguageClient | undefined> {
        return this.ready;
    }

    get whyNot(): string | undefined {
        return this.failure;
    }

    start(): void {
        const generation = ++this.generation;
        this.failure = undefined;
        this.ready = this.launch(generation);
    }

    async restart(): Promise<void> {
        await this.stop();
        this.start();
    }

    async stop(): Promise<void> {
        this.generation++;
        const client = this.client;
        const child = this.process;
        this.client = undefined;
        this.process = undefined;
        if (client !== undefined) {
            try {
                if (client.isRunning()) {
                    await client.stop();
                }
                await client.dispose();
            } catch {
                // A client that never ran cannot be stopped; the process goes below.
            }
        }
        if (child !== undefined && child.exitCode === null && child.signalCode === null) {
            child.kill();
        }
    }

    private async launch(generation: number): Promise<LanguageClient | undefined> {
        const folder = vscode.workspace.workspaceFolders?.find((f) => f.uri.scheme === 'file');
        const resolved = resolveServer(vscode.workspace.getConfiguration('tintora').get<string>('path'), {
            platform: process.platform,
            arch: process.arch,
            extensionPath: this.context.extensionPath,
            home: os.homedir(),
            workspaceFolder: folder?.uri.fsPath,
            pathVariable: process.env.PATH,
            pathExt: process.env.PATHEXT,
        });
        if ('reason' in resolved) {
            return this.fail(generation, resolved.reason);
        }
        const command = resolved.command;

        // The process is started here rather than by the client so that its
        // exit code can be told when it stops at once.
        let exited: Promise<string> | undefined;
        const serverOptions: ServerOptions = () =>
            new Promise<cp.ChildProcess>((resolve, reject) => {
                const child = cp.spawn(command, ['--lsp', '--stdio', `--clientProcessId=${process.pid}`], {
                    cwd: folder?.uri.fsPath ?? this.context.extensionPath,
                    stdio: 'pipe',
                    windowsHide: true,
                });
                this.process = child;
                exited = new Promise((done) => {
                    child.once('exit', (code, signal) =>
                        done(signal !== null ? `stopped at once (signal ${signal})` : `stopped at once (exit code ${code})`));
                    child.once('error', (e: NodeJS.ErrnoException) => done(`cannot be started (${e.code ?? e.message})`));
                });
                child.once('error', reject);
                child.once('spawn', () => resolve(child));
            });

        let client: TintoraClient;
        const errorHandler: ErrorHandler = {
            error: (error, message, count) =>
                client.started ? fallback.error(error, message, count) : { action: ErrorAction.Shutdown, handled: true },
            closed: () => (client.started ? fallback.closed() : { action: CloseAction.DoNotRestart, handled: true }),
        };
        const clientOptions: LanguageClientOptions = {
            documentSelector: [
                { scheme: 'file', language: 'cpp' },
                { scheme: 'file', language: 'c' },
                { scheme: 'untitled', language: 'cpp' },
                { scheme: 'untitled', language: 'c' },
            ],
            outputChannel: this.output,
            // Read once at the start: a change of setting starts the server anew
            initializationOptions: { juceVersion: vscode.workspace.getConfiguration('tintora').get<string>('juceVersion') ?? '' },
            errorHandler,
            initializationFailedHandler: () => false,
        };
        client = new TintoraClient('tintora', 'Tintora', serverOptions, clientOptions);
        const fallback = client.createDefaultErrorHandler(4);
        this.client = client;

        let timer: NodeJS.Timeout | undefined;
        const deadline = new Promise<'late'>((resolve) => {
            timer = setTimeout(() => resolve('late'), START_DEADLINE_MS);
        });
        try {
            const outcome = await Promise.race([client.start().then(() => 'up' as const), deadline]);
            if (outcome === 'late') {
                this.process?.kill();
                return this.fail(generation, `“${command}” gave no answer as a language server within ${START_DEADLINE_MS / 1000} s`);
            }
        } catch (error) {
            // The exit event may come a little after the closed pipe.
            const why = exited !== undefined
                ? await Promise.race([exited, new Promise<undefined>((r) => setTimeout(() => r(undefined), 5000))])
                : undefined;
            return this.fail(generation, why !== undefined ? `“${command}” ${why}` : `“${command}” failed: ${String((error as Error)?.message ?? error)}`);
        } finally {
            clearTimeout(timer);
        }
        if (generation !== this.generation) {
            return undefined;
        }
        client.started = true;
        this.output.appendLine(`Tintora's language server is up: ${command}`);
        return client;
    }

    private fail(generation: number, reason: string): undefined {
        if (generation !== this.generation) {
            return undefined;   // a newer start has taken over; it speaks for itself
        }
        this.failure = reason;
        this.output.appendLine(`Tintora could not start its language server: ${reason}`);
        void showStartError(reason);
        return undefined;
    }
}

async function showStartError(reason: string): Promise<void> {
    const open = 'Open Settings';
    const choice = await vscode.window.showErrorMessage(
        `Tintora could not start its language server: ${reason}. Set “tintora.path” to the Tintora program.`,
        open,
    );
    if (choice === open) {
        // The program runs where the extension host does: in a remote window
        // (code-server, SSH, WSL, containers) the setting is the remote's, and
        // the Settings editor's User tab does not list machine settings there
        const command = vscode.env.remoteName ? 'workbench.action.openRemoteSettings' : 'workbench.action.openSettings';
        await vscode.commands.executeCommand(command, { query: '@id:tintora.path' });
    }
}

let server: Server | undefined;

export function activate(context: vscode.ExtensionContext): void {
    const output = vscode.window.createOutputChannel('Tintora');
    context.subscriptions.push(output);
    server = new Server(context, output);
    const s = server;

    context.subscriptions.push(
        vscode.commands.registerCommand('tintora.scanWorkspace', () => scanWorkspace(s, false)),
        vscode.commands.registerCommand('tintora.showChart', () => ChartPanel.show(context, s)),
        vscode.workspace.onDidChangeConfiguration((e) => {
            if (e.affectsConfiguration('tintora.path') || e.affectsConfiguration('tintora.juceVersion')) {
                void s.restart();
            }
        }),
    );

    s.start();
    if (vscode.workspace.getConfiguration('tintora').get<boolean>('scanOnStartup')) {
        void s.get().then((client) => {
            if (client !== undefined) {
                void scanWorkspace(s, true);
            }
        });
    }
}

export async function deactivate(): Promise<void> {
    await server?.stop();
    server = undefined;
}

/** The scan's progress is the server's own ($/progress); this says what it found. */
async function scanWorkspace(s: Server, atStartup: boolean): Promise<void> {
    if (!vscode.workspace.workspaceFolders?.length) {
        if (!atStartup) {
            void vscode.window.showInformationMessage('Tintora scans the workspace folders: open a folder first.');
        }
        return;
    }
    const client = await s.get();
    if (client === undefined) {
        if (!atStartup && s.whyNot !== undefined) {
            await showStartError(s.whyNot);
        }
        return;
    }
    let result: ScanResult;
    try {
        result = (await client.sendRequest(ExecuteCommandRequest.type, {
            command: 'tintora.server.scanWorkspace',
            arguments: [],
        })) as ScanResult;
    } catch (error) {
        void vscode.window.showErrorMessage(`Tintora could not scan the workspace: ${(error as Error)?.message ?? error}`);
        return;
    }
    const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
    const text =
        `Tintora scanned ${plural(result?.files ?? 0, 'file', 'files')}: ` +
        `${plural(result?.literals ?? 0, 'colour', 'colours')}, ${plural(result?.warnings ?? 0, 'warning', 'warnings')}` +
        (result?.skipped ? ` (${result.skipped} skipped)` : '') + '.';
    if (atStartup) {
        vscode.window.setStatusBarMessage(text, 10_000);
    } else {
        void vscode.window.showInformationMessage(text);
    }
}
