"""Neovim 0.7's own LSP client (headless) against tintora --lsp, configured
by the documented lines (docs/lsp.md, Editors): the colours, a picker form, a hover, the
diagnostics through vim.diagnostic, a quick fix applied as Neovim applies it,
and an edit followed by new colours. The client side is neovim_client.lua."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

APP = os.environ["TINTORA_APP"]
HERE = os.path.dirname(os.path.abspath(__file__))
LOOK = os.path.join(HERE, "..", "data", "scan", "src", "Look.cpp")
EDITORS_DOC = os.path.join(HERE, "..", "..", "docs", "lsp.md")


def readme_configuration():
    """The documented Neovim lines, with the program under test for `tintora`"""
    with open(EDITORS_DOC, encoding="utf-8") as file:
        row = next(line for line in file if line.startswith("| Neovim 0.7"))
    snippet = re.search(r"\| `(vim\.api\.nvim_create_autocmd.+?)` \|$", row.rstrip()).group(1)
    assert "cmd = { 'tintora', '--lsp' }" in snippet
    return snippet.replace("cmd = { 'tintora', '--lsp' }", "cmd = { " + json.dumps(APP) + ", '--lsp' }")


@unittest.skipUnless(shutil.which("nvim"), "neovim is not installed (scripts/setup installs it)")
class NeovimTests(unittest.TestCase):
    def test_neovims_client_sees_colours_hovers_warnings_and_fixes(self):
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "Look.cpp")
            shutil.copy(LOOK, source)
            out = os.path.join(work, "seen.json")
            init = os.path.join(work, "init.lua")
            with open(init, "w", encoding="utf-8") as file:
                file.write(readme_configuration() + "\n")
            env = dict(os.environ, LSP_FILE=source, LSP_OUT=out, HOME=work, XDG_CONFIG_HOME=work, XDG_DATA_HOME=work,
                       XDG_STATE_HOME=work)
            subprocess.run(["nvim", "--headless", "-u", init, "-i", "NONE", "-n",
                            "-c", f"luafile {os.path.join(HERE, 'neovim_client.lua')}"],
                           env=env, timeout=120, stdin=subprocess.DEVNULL, capture_output=True)
            with open(out, encoding="utf-8") as file:
                seen = json.load(file)

        self.assertNotIn("error", seen, seen.get("error"))
        self.assertEqual(seen["filetype"], "cpp")
        self.assertEqual([(d["line"], d["code"]) for d in seen["diagnostics"]], [(9, "alpha-trap"), (19, "alpha-trap")])
        self.assertEqual(len(seen["colours"]), 19)
        self.assertEqual([p["label"] for p in seen["presentations"]],
                         ["juce::Colours::dodgerblue", "juce::Colour (0xff1e90ff)", "juce::Colour::fromRGB (30, 144, 255)"])
        self.assertIn("**0x001e90ff** as JUCE reads", seen["hover"]["contents"]["value"])
        self.assertEqual(seen["action_titles"], ["Write the alpha: 0xff1e90ff"])
        self.assertEqual(seen["fixed_line"], "const auto accent   = juce::Colour (0xff1e90ff);")
        self.assertEqual([d["line"] for d in seen["diagnostics_after_fix"]], [19])
        self.assertEqual(len(seen["colours_after_edit"]), 20)
        gold = [c for c in seen["colours_after_edit"] if c["range"]["start"]["line"] == 3]
        self.assertEqual(len(gold), 1)
        self.assertAlmostEqual(gold[0]["color"]["green"], 215 / 255, places=5)


if __name__ == "__main__":
    unittest.main()
