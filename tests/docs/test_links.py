"""Every relative link in the project's Markdown files points at a file that
exists, and a link to a heading (#anchor) at a heading that exists there."""
import os
import re
import subprocess
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def markdown_files():
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.md"],
                            cwd=SOURCE, capture_output=True, text=True, check=True).stdout.split()
    return [f for f in listed if os.path.exists(os.path.join(SOURCE, f))]


def anchors(path):
    """The anchors GitHub gives a file's headings: lower case, spaces to
    hyphens, punctuation other than hyphens and underscores dropped."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
    return {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-")
            for h in re.findall(r"^#+ (.+)$", text, re.M)}


def links(path):
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
    return re.findall(r"\]\(([^)\s]+)\)", text)


class MarkdownLinkTests(unittest.TestCase):
    def test_the_readme_and_the_docs_are_there(self):
        files = markdown_files()
        for expected in ["README.md", "docs/architecture.md", "tests/README.md", "juce/patches/README.md"]:
            self.assertIn(expected, files)

    def test_every_relative_link_resolves(self):
        broken = []
        for name in markdown_files():
            here = os.path.join(SOURCE, name)
            for link in links(here):
                if re.match(r"^[a-z]+:", link):
                    continue
                target, _, anchor = link.partition("#")
                path = os.path.normpath(os.path.join(os.path.dirname(here), target)) if target else here
                if not os.path.exists(path):
                    broken.append(f"{name}: {link} (no such file)")
                elif anchor and path.endswith(".md") and anchor not in anchors(path):
                    broken.append(f"{name}: {link} (no such heading)")
        self.assertEqual(broken, [])


if __name__ == "__main__":
    unittest.main()
