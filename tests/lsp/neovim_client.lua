-- Neovim's own LSP client against tintora --lsp, headless, started by the
-- documented configuration (given with -u): opens a file, asks for its colours,
-- a picker form, a hover and a quick fix, applies the fix, edits the buffer,
-- and asks again. Writes what it saw as JSON to $LSP_OUT and quits (an error
-- is written there too). Run by test_neovim.py.
local file = os.getenv('LSP_FILE')
local out = os.getenv('LSP_OUT')
local seen = {}

local function write_and_quit()
    local handle = io.open(out, 'w')
    handle:write(vim.fn.json_encode(seen))
    handle:close()
    vim.cmd('qall!')
end

local function request(bufnr, client_id, method, params)
    local answers, err = vim.lsp.buf_request_sync(bufnr, method, params, 10000)
    assert(answers, method .. ': ' .. tostring(err))
    local answer = answers[client_id]
    assert(answer and not answer.err, method .. ': ' .. vim.inspect(answer))
    return answer.result
end

local function diagnostics(bufnr)
    local list = {}
    for _, d in ipairs(vim.diagnostic.get(bufnr)) do
        table.insert(list, { line = d.lnum, col = d.col, severity = d.severity, message = d.message,
                             code = d.user_data and d.user_data.lsp and d.user_data.lsp.code or vim.NIL })
    end
    return list
end

local ok, problem = pcall(function()
    vim.cmd('edit ' .. vim.fn.fnameescape(file))
    local bufnr = vim.api.nvim_get_current_buf()
    local client_id
    assert(vim.wait(10000, function()
        for id, client in pairs(vim.lsp.buf_get_clients(bufnr)) do
            if client.name == 'tintora' then client_id = id end
        end
        return client_id ~= nil
    end), 'the configuration did not attach tintora to the buffer')

    assert(vim.wait(10000, function() return #vim.diagnostic.get(bufnr) > 0 end), 'no diagnostics came')
    seen.diagnostics = diagnostics(bufnr)
    seen.filetype = vim.bo[bufnr].filetype

    local document = vim.lsp.util.make_text_document_params(bufnr)
    seen.colours = request(bufnr, client_id, 'textDocument/documentColor', { textDocument = document })

    local trap = seen.colours[1]
    for _, c in ipairs(seen.colours) do
        if c.range.start.line == 9 then trap = c end
    end
    seen.presentations = request(bufnr, client_id, 'textDocument/colorPresentation', {
        textDocument = document, range = trap.range,
        color = { red = 30 / 255, green = 144 / 255, blue = 1, alpha = 1 } })

    seen.hover = request(bufnr, client_id, 'textDocument/hover',
                         { textDocument = document, position = { line = 9, character = 30 } })

    local actions = request(bufnr, client_id, 'textDocument/codeAction', {
        textDocument = document,
        range = { start = { line = 9, character = 0 }, ['end'] = { line = 9, character = 0 } },
        context = { diagnostics = vim.lsp.diagnostic.get_line_diagnostics(bufnr, 9) } })
    seen.action_titles = {}
    for _, action in ipairs(actions) do table.insert(seen.action_titles, action.title) end

    -- The fix applied as Neovim applies one; the change goes back to the
    -- server, whose warning for that line then goes
    vim.lsp.util.apply_workspace_edit(actions[1].edit, 'utf-16')
    seen.fixed_line = vim.api.nvim_buf_get_lines(bufnr, 9, 10, false)[1]
    assert(vim.wait(10000, function() return #vim.diagnostic.get(bufnr) == 1 end), 'the warning stayed')
    seen.diagnostics_after_fix = diagnostics(bufnr)

    -- A typed edit: a new line with a colour on it
    vim.api.nvim_buf_set_lines(bufnr, 3, 3, false, { 'auto gold = juce::Colours::gold;' })
    vim.wait(200)
    seen.colours_after_edit = request(bufnr, client_id, 'textDocument/documentColor', { textDocument = document })

    vim.lsp.stop_client(client_id)
end)

if not ok then
    seen.error = tostring(problem)
end

write_and_quit()
