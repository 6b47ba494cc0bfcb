'use strict';
// The end of a session as editors end it: shutdown, then exit; the server's
// exit code. `server` is { connection, exited } as the tests start one.
const lsp = require('vscode-languageserver-protocol');

async function stop(server) {
    await server.connection.sendRequest(lsp.ShutdownRequest.type);
    await server.connection.sendNotification(lsp.ExitNotification.type);
    const code = await server.exited;
    server.connection.dispose();
    return code;
}

module.exports = { stop };
