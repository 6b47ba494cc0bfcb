import * as crypto from 'crypto';
import * as vscode from 'vscode';
import type { LanguageClient } from 'vscode-languageclient/node';

/** What the extension needs of the language server (Server in extension.ts). */
export interface ServerAccess {
    get(): Promise<LanguageClient | undefined>;
    readonly whyNot: string | undefined;
}

type FromWebview =
    | { type: 'ready' }
    | { type: 'nearest'; seq: number; text: string }
    | { type: 'contrast'; seq: number; background: string }
    | { type: 'insert'; id: number };

// Longer text is no colour Tintora reads; this keeps a stray paste small.
const MAX_TEXT = 1000;

/** The "JUCE Colours" panel: the chart drawn from the server's answers. */
export class ChartPanel {
    private static current: ChartPanel | undefined;

    private readonly disposables: vscode.Disposable[] = [];
    private lastEditor: vscode.TextEditor | undefined;
    private lastSelections: readonly vscode.Selection[] = [];

    static show(context: vscode.ExtensionContext, server: ServerAccess): void {
        if (ChartPanel.current !== undefined) {
            ChartPanel.current.panel.reveal(vscode.ViewColumn.Beside, true);
            return;
        }
        const media = vscode.Uri.joinPath(context.extensionUri, 'media');
        const panel = vscode.window.createWebviewPanel(
            'tintora.chart',
            'JUCE Colours',
            { viewColumn: vscode.ViewColumn.Beside, preserveFocus: true },
            { enableScripts: true, localResourceRoots: [media] },
        );
        ChartPanel.current = new ChartPanel(panel, media, server);
    }

    private constructor(
        private readonly panel: vscode.WebviewPanel,
        private readonly media: vscode.Uri,
        private readonly server: ServerAccess,
    ) {
        this.remember(vscode.window.activeTextEditor);
        panel.webview.html = this.html();
        this.disposables.push(
            panel.onDidDispose(() => this.dispose()),
            panel.webview.onDidReceiveMessage((m: FromWebview) => void this.receive(m)),
            // The panel taking the focus leaves no active editor: keep the one before.
            vscode.window.onDidChangeActiveTextEditor((e) => this.remember(e)),
            vscode.window.onDidChangeTextEditorSelection((e) => {
                if (e.textEditor === this.lastEditor) {
                    this.lastSelections = e.selections;
                }
            }),
        );
    }

    private remember(editor: vscode.TextEditor | undefined): void {
        // The Output panel's text counts as an editor too, and takes no code.
        if (editor !== undefined && editor.document.uri.scheme !== 'output') {
            this.lastEditor = editor;
            this.lastSelections = editor.selections;
        }
    }

    private dispose(): void {
        ChartPanel.current = undefined;
        for (const d of this.disposables.splice(0)) {
            d.dispose();
        }
    }

    private post(message: unknown): void {
        void this.panel.webview.postMessage(message);
    }

    private async receive(m: FromWebview): Promise<void> {
        const client = await this.server.get();
        if (client === undefined) {
            const why = this.server.whyNot ?? 'it is not running';
            this.post({ type: 'unavailable', message: `Tintora's language server is not running: ${why}.` });
            return;
        }
        try {
            switch (m.type) {
                case 'ready':
                    this.post({ type: 'catalogue', answer: await client.sendRequest('tintora/catalogue', {}) });
                    break;
                case 'nearest':
                    this.post({
                        type: 'nearest',
                        seq: m.seq,
                        answer: await client.sendRequest('tintora/nearest', { text: String(m.text).slice(0, MAX_TEXT), count: 3 }),
                    });
                    break;
                case 'contrast':
                    this.post({
                        type: 'contrast',
                        seq: m.seq,
                        answer: await client.sendRequest('tintora/contrast', { background: String(m.background).slice(0, MAX_TEXT) }),
                    });
                    break;
                case 'insert':
                    await this.insert(client, m.id);
                    break;
            }
        } catch (error) {
            const seq = 'seq' in m ? m.seq : undefined;
            this.post({ type: 'failed', of: m.type, seq, message: `Tintora's language server did not answer: ${(error as Error)?.message ?? error}` });
        }
    }

    /** The editor to insert into: the last active one, if its document is still open. */
    private target(): vscode.TextEditor | undefined {
        const last = this.lastEditor;
        if (last === undefined || last.document.isClosed) {
            return undefined;
        }
        if (vscode.window.visibleTextEditors.includes(last)) {
            return last;
        }
        return vscode.window.visibleTextEditors.find((e) => e.document === last.document);
    }

    private async insert(client: LanguageClient, id: number): Promise<void> {
        let editor = this.target();
        const selections = editor === this.lastEditor ? this.lastSelections : editor?.selections;
        if (editor === undefined && this.lastEditor !== undefined && !this.lastEditor.document.isClosed) {
            // Open but hidden behind another tab: bring it back without taking the focus.
            editor = await vscode.window.showTextDocument(this.lastEditor.document, {
                viewColumn: this.lastEditor.viewColumn,
                preserveFocus: true,
                selection: this.lastSelections[0],
            });
        }
        if (editor === undefined) {
            this.post({ type: 'status', text: 'Nothing inserted: put the cursor in an editor first.' });
            return;
        }
        const form = vscode.workspace.getConfiguration('tintora').get<string>('insertForm') === 'argb' ? 'argb' : 'name';
        const doc = editor.document;
        const known = (doc.languageId === 'cpp' || doc.languageId === 'c') && (doc.uri.scheme === 'file' || doc.uri.scheme === 'untitled');
        const textDocument = known ? { uri: client.code2ProtocolConverter.asUri(doc.uri) } : null;
        const answer = await client.sendRequest<{ text: string }>('tintora/codeFor', { textDocument, id, form });
        const text = answer?.text;
        if (typeof text !== 'string' || text === '') {
            this.post({ type: 'status', text: 'Nothing inserted: the language server gave no code for it.' });
            return;
        }

        const where = selections !== undefined && selections.length > 0 ? selections : editor.selections;
        const ok = await editor.edit((b) => {
            for (const s of where) {
                b.replace(s, text);
            }
        });
        if (!ok) {
            this.post({ type: 'status', text: 'Nothing inserted: the editor did not take the edit.' });
            return;
        }
        if (where.length === 1) {
            const end = where[0].start.translate(0, text.length);
            editor.selection = new vscode.Selection(end, end);
        }
        this.lastEditor = editor;
        this.lastSelections = editor.selections;
        this.post({ type: 'inserted', text });
    }

    private html(): string {
        const webview = this.panel.webview;
        const nonce = crypto.randomBytes(18).toString('base64');
        const script = webview.asWebviewUri(vscode.Uri.joinPath(this.media, 'chart.js'));
        const style = webview.asWebviewUri(vscode.Uri.joinPath(this.media, 'chart.css'));
        // Scripts only with the nonce. Each swatch carries its colour as a style
        // attribute, which needs 'unsafe-inline' for styles (never for scripts).
        const csp = [
            "default-src 'none'",
            `style-src ${webview.cspSource} 'unsafe-inline'`,
            `script-src 'nonce-${nonce}'`,
            `img-src ${webview.cspSource}`,
            `font-src ${webview.cspSource}`,
        ].join('; ');
        return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta http-equiv="Content-Security-Policy" content="${csp}">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<link href="${style}" rel="stylesheet">
<title>JUCE Colours</title>
</head>
<body>
<div class="tools">
<input id="search" type="search" aria-label="Find the nearest JUCE colour" placeholder="#1f8fff, Colour (0x…), rgb(…)" maxlength="${MAX_TEXT}" spellcheck="false" autocomplete="off">
<input id="background" type="text" aria-label="Background for contrast" placeholder="Background, e.g. white" maxlength="${MAX_TEXT}" spellcheck="false" autocomplete="off">
</div>
<ol id="results" aria-label="Nearest JUCE colours"></ol>
<div id="chart" role="grid" aria-label="JUCE colours"></div>
<p id="status" role="status" aria-live="polite"></p>
<script nonce="${nonce}" src="${script}"></script>
</body>
</html>`;
    }
}
